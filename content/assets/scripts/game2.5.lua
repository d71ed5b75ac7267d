-- Level 2.5 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 469, expert = 714, tolerance = 148125, bonus = 39688, arrivalGap = 5813, courseWait = 3938,
  requestTime = 24563, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0, dislikes = 2 }, { 1 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 } } }
dofile("scripts/derived_level.lua")
