-- Level 3.2 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 544, expert = 832, tolerance = 146667, bonus = 39444, arrivalGap = 5667, courseWait = 3889,
  requestTime = 24222, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2, dislikes = 0 }, { 3 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 }, { 0 }, { 1, table = 2 } } }
dofile("scripts/derived_level.lua")
