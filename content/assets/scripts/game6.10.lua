-- Level 6.10 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 684, expert = 1017, tolerance = 138750, bonus = 38125, arrivalGap = 4875, courseWait = 3625,
  requestTime = 22375, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0, likes = 1 }, { 1 }, { 2, table = 1 }, { 3, likes = 0 }, { 0 }, { 1, table = 2 }, { 2, likes = 3 }, { 3 }, { 0 } } }
dofile("scripts/derived_level.lua")
