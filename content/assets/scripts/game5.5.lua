-- Level 5.5 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 584, expert = 872, tolerance = 141875, bonus = 38646, arrivalGap = 5188, courseWait = 3729,
  requestTime = 23104, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2, dislikes = 0 }, { 3 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 }, { 0, dislikes = 2 } } }
dofile("scripts/derived_level.lua")
