-- Level 5.4 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 584, expert = 872, tolerance = 142083, bonus = 38681, arrivalGap = 5208, courseWait = 3736,
  requestTime = 23153, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0, table = 1 }, { 1, likes = 2 }, { 2 }, { 3 }, { 0, likes = 1 }, { 1 }, { 2 }, { 3, likes = 0 } } }
dofile("scripts/derived_level.lua")
