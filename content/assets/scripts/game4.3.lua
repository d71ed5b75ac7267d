-- Level 4.3 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 568, expert = 856, tolerance = 144375, bonus = 39063, arrivalGap = 5438, courseWait = 3813,
  requestTime = 23688, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2 }, { 3 }, { 0, dislikes = 2 } } }
dofile("scripts/derived_level.lua")
