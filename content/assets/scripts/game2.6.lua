-- Level 2.6 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 469, expert = 714, tolerance = 147917, bonus = 39653, arrivalGap = 5792, courseWait = 3931,
  requestTime = 24514, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0 }, { 1, table = 1 }, { 2, likes = 3 }, { 3 }, { 0 }, { 1, likes = 2 }, { 2 } } }
dofile("scripts/derived_level.lua")
