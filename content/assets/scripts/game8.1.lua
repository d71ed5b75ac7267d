-- Level 8.1 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 711, expert = 1044, tolerance = 136458, bonus = 37743, arrivalGap = 4646, courseWait = 3549,
  requestTime = 21840, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 3, table = 1 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 2 }, { 3 }, { 0 }, { 1, table = 1 }, { 2, likes = 3 }, { 3 } } }
dofile("scripts/derived_level.lua")
