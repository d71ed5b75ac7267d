-- Level 5.1 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 576, expert = 872, tolerance = 142708, bonus = 38785, arrivalGap = 5271, courseWait = 3757,
  requestTime = 23299, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1, table = 1 }, { 2 }, { 3 }, { 0, table = 2 }, { 1 }, { 2 }, { 3, table = 1 }, { 0, likes = 1 } } }
dofile("scripts/derived_level.lua")
