-- Level 10.6 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 840, expert = 1220, tolerance = 131250, bonus = 36875, arrivalGap = 4125, courseWait = 3375,
  requestTime = 20625, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 } } }
dofile("scripts/derived_level.lua")
