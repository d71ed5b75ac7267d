-- Level 4.1 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 560, expert = 848, tolerance = 144792, bonus = 39132, arrivalGap = 5479, courseWait = 3826,
  requestTime = 23785, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3, dislikes = 1 }, { 0 }, { 1 }, { 2, dislikes = 0 }, { 3 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 } } }
dofile("scripts/derived_level.lua")
