-- Level 3.5 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 552, expert = 840, tolerance = 146042, bonus = 39340, arrivalGap = 5604, courseWait = 3868,
  requestTime = 24076, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2, table = 1 }, { 3 }, { 0 }, { 1, table = 2 }, { 2, likes = 3 }, { 3 }, { 0, table = 1 } } }
dofile("scripts/derived_level.lua")
