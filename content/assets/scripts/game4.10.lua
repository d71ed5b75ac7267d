-- Level 4.10 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 576, expert = 864, tolerance = 142917, bonus = 38819, arrivalGap = 5292, courseWait = 3764,
  requestTime = 23347, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0 }, { 1 }, { 2, dislikes = 0 }, { 3 } } }
dofile("scripts/derived_level.lua")
