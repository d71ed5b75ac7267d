-- Level 7.9 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 702, expert = 1035, tolerance = 136875, bonus = 37813, arrivalGap = 4688, courseWait = 3563,
  requestTime = 21938, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1 }, { 2 }, { 3, table = 1 }, { 0, likes = 1 }, { 1 }, { 2, table = 2 }, { 3, likes = 0 }, { 0 }, { 1, table = 1 } } }
dofile("scripts/derived_level.lua")
