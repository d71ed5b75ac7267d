-- Level 1.6 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 455, expert = 700, tolerance = 150000, bonus = 40000, arrivalGap = 6000, courseWait = 4000,
  requestTime = 25000, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2 }, { 3, table = 2 }, { 0 } } }
dofile("scripts/derived_level.lua")
