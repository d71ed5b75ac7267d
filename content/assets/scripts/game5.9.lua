-- Level 5.9 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 592, expert = 880, tolerance = 141042, bonus = 38507, arrivalGap = 5104, courseWait = 3701,
  requestTime = 22910, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0 } } }
dofile("scripts/derived_level.lua")
