-- Level 3.4 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 552, expert = 832, tolerance = 146250, bonus = 39375, arrivalGap = 5625, courseWait = 3875,
  requestTime = 24125, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0, likes = 1 }, { 1, dislikes = 3 }, { 2 }, { 3 }, { 0, dislikes = 2 }, { 1 }, { 2 }, { 3, dislikes = 1 } } }
dofile("scripts/derived_level.lua")
