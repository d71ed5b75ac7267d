-- Level 4.9 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 576, expert = 864, tolerance = 143125, bonus = 38854, arrivalGap = 5313, courseWait = 3771,
  requestTime = 23396, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0 }, { 1, table = 1 }, { 2, likes = 3 }, { 3 }, { 0, table = 2 }, { 1, likes = 2 }, { 2 } } }
dofile("scripts/derived_level.lua")
