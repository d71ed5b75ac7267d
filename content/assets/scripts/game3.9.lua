-- Level 3.9 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 560, expert = 848, tolerance = 145208, bonus = 39201, arrivalGap = 5521, courseWait = 3840,
  requestTime = 23882, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0 } } }
dofile("scripts/derived_level.lua")
