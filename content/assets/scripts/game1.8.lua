-- Level 1.8 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 455, expert = 700, tolerance = 149583, bonus = 39931, arrivalGap = 5958, courseWait = 3986,
  requestTime = 24903, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0 }, { 1 }, { 2, dislikes = 0 }, { 3 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 } } }
dofile("scripts/derived_level.lua")
