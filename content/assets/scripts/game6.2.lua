-- Level 6.2 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 675, expert = 999, tolerance = 140417, bonus = 38403, arrivalGap = 5042, courseWait = 3681,
  requestTime = 22764, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0, dislikes = 2 }, { 1 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0 } } }
dofile("scripts/derived_level.lua")
