-- Level 11.2 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 850, expert = 1230, tolerance = 130000, bonus = 36667, arrivalGap = 4000, courseWait = 3333,
  requestTime = 20333, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 2, likes = 3 }, { 3 }, { 0, table = 1 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2 }, { 3, likes = 0 } } }
dofile("scripts/derived_level.lua")
