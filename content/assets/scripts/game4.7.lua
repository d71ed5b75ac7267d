-- Level 4.7 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 568, expert = 864, tolerance = 143542, bonus = 38924, arrivalGap = 5354, courseWait = 3785,
  requestTime = 23493, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2, table = 1 }, { 3, likes = 0 }, { 0 }, { 1 }, { 2, likes = 3 }, { 3 }, { 0 } } }
dofile("scripts/derived_level.lua")
