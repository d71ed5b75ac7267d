-- Level 3.10 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 560, expert = 848, tolerance = 145000, bonus = 39167, arrivalGap = 5500, courseWait = 3833,
  requestTime = 23833, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2, likes = 3 }, { 3 }, { 0, table = 1 }, { 1, likes = 2 }, { 2 }, { 3 }, { 0, likes = 1 }, { 1 } } }
dofile("scripts/derived_level.lua")
