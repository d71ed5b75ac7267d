-- Level 14.7 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1104, expert = 1584, tolerance = 122708, bonus = 35451, arrivalGap = 3271, courseWait = 3090,
  requestTime = 18632, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, table = 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 2 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
dofile("scripts/derived_level.lua")
