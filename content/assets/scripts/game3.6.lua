-- Level 3.6 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 552, expert = 840, tolerance = 145833, bonus = 39306, arrivalGap = 5583, courseWait = 3861,
  requestTime = 24028, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0 }, { 1 } } }
dofile("scripts/derived_level.lua")
