-- Level 10.8 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 840, expert = 1220, tolerance = 130833, bonus = 36806, arrivalGap = 4083, courseWait = 3361,
  requestTime = 20528, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2, dislikes = 0 }, { 3, table = 2 } } }
dofile("scripts/derived_level.lua")
