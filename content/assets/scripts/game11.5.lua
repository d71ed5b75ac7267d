-- Level 11.5 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 860, expert = 1240, tolerance = 129375, bonus = 36563, arrivalGap = 3938, courseWait = 3313,
  requestTime = 20188, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 2 } } }
dofile("scripts/derived_level.lua")
