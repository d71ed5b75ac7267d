-- Level 1.9 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 462, expert = 707, tolerance = 149375, bonus = 39896, arrivalGap = 5938, courseWait = 3979,
  requestTime = 24854, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2 }, { 3, table = 1 }, { 0, likes = 1 }, { 1 }, { 2 }, { 3, likes = 0 } } }
dofile("scripts/derived_level.lua")
