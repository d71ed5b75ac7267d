-- Level 2.2 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 462, expert = 707, tolerance = 148750, bonus = 39792, arrivalGap = 5875, courseWait = 3958,
  requestTime = 24708, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0, likes = 1 }, { 1 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2 } } }
dofile("scripts/derived_level.lua")
