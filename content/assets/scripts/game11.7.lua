-- Level 11.7 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 946, expert = 1375, tolerance = 128958, bonus = 36493, arrivalGap = 3896, courseWait = 3299,
  requestTime = 20090, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 } } }
dofile("scripts/derived_level.lua")
