-- Level 2.9 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 476, expert = 721, tolerance = 147292, bonus = 39549, arrivalGap = 5729, courseWait = 3910,
  requestTime = 24368, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0 }, { 1, dislikes = 3 } } }
dofile("scripts/derived_level.lua")
