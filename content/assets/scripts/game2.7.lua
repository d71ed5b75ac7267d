-- Level 2.7 (tools/make-sample-level.py): 7 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 469, expert = 721, tolerance = 147708, bonus = 39618, arrivalGap = 5771, courseWait = 3924,
  requestTime = 24465, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2 }, { 3, dislikes = 1 }, { 0 }, { 1 }, { 2, dislikes = 0 }, { 3 } } }
dofile("scripts/derived_level.lua")
