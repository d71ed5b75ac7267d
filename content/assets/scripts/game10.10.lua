-- Level 10.10 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 850, expert = 1230, tolerance = 130417, bonus = 36736, arrivalGap = 4042, courseWait = 3347,
  requestTime = 20431, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
dofile("scripts/derived_level.lua")
