-- Level 7.4 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 693, expert = 1026, tolerance = 137917, bonus = 37986, arrivalGap = 4792, courseWait = 3597,
  requestTime = 22181, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0, dislikes = 2 }, { 1, table = 1 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 2 }, { 1 }, { 2 }, { 3, table = 1 }, { 0, likes = 1 } } }
dofile("scripts/derived_level.lua")
