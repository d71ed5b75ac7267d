-- Level 5.6 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 584, expert = 880, tolerance = 141667, bonus = 38611, arrivalGap = 5167, courseWait = 3722,
  requestTime = 23056, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2 }, { 3, table = 1 }, { 0, likes = 1 }, { 1 }, { 2, table = 2 }, { 3, likes = 0 }, { 0 }, { 1 } } }
dofile("scripts/derived_level.lua")
