-- Level 4.4 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 568, expert = 856, tolerance = 144167, bonus = 39028, arrivalGap = 5417, courseWait = 3806,
  requestTime = 23639, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2, dislikes = 0 }, { 3, table = 1 }, { 0 }, { 1 }, { 2, table = 2 }, { 3 }, { 0 }, { 1, table = 1 } } }
dofile("scripts/derived_level.lua")
