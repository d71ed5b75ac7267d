-- Level 11.6 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 860, expert = 1240, tolerance = 129167, bonus = 36528, arrivalGap = 3917, courseWait = 3306,
  requestTime = 20139, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 2, dislikes = 0 }, { 3, table = 1 }, { 0, likes = 1 }, { 1 }, { 2, table = 2 }, { 3, likes = 0 }, { 0 }, { 1, table = 1 }, { 2, likes = 3 }, { 3 } } }
dofile("scripts/derived_level.lua")
