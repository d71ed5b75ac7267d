-- Level 4.2 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 560, expert = 848, tolerance = 144583, bonus = 39097, arrivalGap = 5458, courseWait = 3819,
  requestTime = 23736, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0, table = 1 }, { 1 }, { 2 }, { 3, table = 2 }, { 0, likes = 1 }, { 1 }, { 2, table = 1 }, { 3, likes = 0 } } }
dofile("scripts/derived_level.lua")
