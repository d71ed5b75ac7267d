-- Level 3.8 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 560, expert = 840, tolerance = 145417, bonus = 39236, arrivalGap = 5542, courseWait = 3847,
  requestTime = 23931, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0 }, { 1 }, { 2, likes = 3 }, { 3 }, { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 } } }
dofile("scripts/derived_level.lua")
