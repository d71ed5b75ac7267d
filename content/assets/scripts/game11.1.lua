-- Level 11.1 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 850, expert = 1230, tolerance = 130208, bonus = 36701, arrivalGap = 4021, courseWait = 3340,
  requestTime = 20382, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1, table = 1 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 2 }, { 1 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 0, likes = 1 }, { 1 }, { 2, table = 2 } } }
dofile("scripts/derived_level.lua")
