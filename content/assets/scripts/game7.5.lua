-- Level 7.5 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 693, expert = 1026, tolerance = 137708, bonus = 37951, arrivalGap = 4771, courseWait = 3590,
  requestTime = 22132, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1, table = 1 }, { 2, likes = 3 }, { 3 }, { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
dofile("scripts/derived_level.lua")
