-- Level 11.4 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 850, expert = 1240, tolerance = 129583, bonus = 36597, arrivalGap = 3958, courseWait = 3319,
  requestTime = 20236, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0, table = 1 }, { 1, likes = 2 }, { 2 }, { 3, table = 2 }, { 0, likes = 1 }, { 1 }, { 2, table = 1 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 } } }
dofile("scripts/derived_level.lua")
