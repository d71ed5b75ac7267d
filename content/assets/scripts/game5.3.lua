-- Level 5.3 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 584, expert = 872, tolerance = 142292, bonus = 38715, arrivalGap = 5229, courseWait = 3743,
  requestTime = 23201, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0 }, { 1 }, { 2, table = 1 } } }
dofile("scripts/derived_level.lua")
