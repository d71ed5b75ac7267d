-- Level 3.7 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 552, expert = 840, tolerance = 145625, bonus = 39271, arrivalGap = 5563, courseWait = 3854,
  requestTime = 23979, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0, dislikes = 2 }, { 1, table = 1 }, { 2 }, { 3 }, { 0, table = 2 }, { 1 }, { 2 } } }
dofile("scripts/derived_level.lua")
