-- Level 5.8 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 592, expert = 880, tolerance = 141250, bonus = 38542, arrivalGap = 5125, courseWait = 3708,
  requestTime = 22958, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0 }, { 1 }, { 2, table = 1 }, { 3 }, { 0 }, { 1, table = 2 }, { 2, likes = 3 }, { 3 } } }
dofile("scripts/derived_level.lua")
