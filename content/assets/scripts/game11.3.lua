-- Level 11.3 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 850, expert = 1240, tolerance = 129792, bonus = 36632, arrivalGap = 3979, courseWait = 3326,
  requestTime = 20285, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 }, { 0, dislikes = 2 } } }
dofile("scripts/derived_level.lua")
