-- Level 5.2 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 584, expert = 872, tolerance = 142500, bonus = 38750, arrivalGap = 5250, courseWait = 3750,
  requestTime = 23250, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2, likes = 3 }, { 3 }, { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
dofile("scripts/derived_level.lua")
