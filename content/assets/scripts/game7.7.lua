-- Level 7.7 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 702, expert = 1035, tolerance = 137292, bonus = 37882, arrivalGap = 4729, courseWait = 3576,
  requestTime = 22035, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 3 }, { 0, table = 1 }, { 1, likes = 2 }, { 2 }, { 3, table = 2 }, { 0, likes = 1 }, { 1 }, { 2 }, { 3, likes = 0 } } }
dofile("scripts/derived_level.lua")
