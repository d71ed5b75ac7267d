-- Level 5.7 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 592, expert = 880, tolerance = 141458, bonus = 38576, arrivalGap = 5146, courseWait = 3715,
  requestTime = 23007, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2 }, { 3 }, { 0, dislikes = 2 }, { 1 }, { 2 } } }
dofile("scripts/derived_level.lua")
