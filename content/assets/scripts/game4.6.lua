-- Level 4.6 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 568, expert = 856, tolerance = 143750, bonus = 38958, arrivalGap = 5375, courseWait = 3792,
  requestTime = 23542, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 2 }, { 3 } } }
dofile("scripts/derived_level.lua")
