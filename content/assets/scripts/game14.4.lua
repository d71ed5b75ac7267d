-- Level 14.4 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1012, expert = 1441, tolerance = 123333, bonus = 35556, arrivalGap = 3333, courseWait = 3111,
  requestTime = 18778, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, table = 1 }, { 3, likes = 0 }, { 0 }, { 1, table = 2 }, { 2, likes = 3 }, { 3 }, { 0, table = 3 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 0, likes = 1 } } }
dofile("scripts/derived_level.lua")
