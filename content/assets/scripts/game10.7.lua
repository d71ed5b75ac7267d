-- Level 10.7 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 840, expert = 1220, tolerance = 131042, bonus = 36840, arrivalGap = 4104, courseWait = 3368,
  requestTime = 20576, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1 }, { 2, table = 1 }, { 3, likes = 0 }, { 0 }, { 1, table = 2 }, { 2, likes = 3 }, { 3 }, { 0, table = 1 }, { 1, likes = 2 }, { 2, dislikes = 0 } } }
dofile("scripts/derived_level.lua")
