-- Level 4.5 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 568, expert = 856, tolerance = 143958, bonus = 38993, arrivalGap = 5396, courseWait = 3799,
  requestTime = 23590, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0, likes = 1 }, { 1 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 } } }
dofile("scripts/derived_level.lua")
