-- Level 4.8 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 576, expert = 864, tolerance = 143333, bonus = 38889, arrivalGap = 5333, courseWait = 3778,
  requestTime = 23444, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2 }, { 3 }, { 0, dislikes = 2 }, { 1 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 } } }
dofile("scripts/derived_level.lua")
