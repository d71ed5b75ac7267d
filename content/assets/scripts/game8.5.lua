-- Level 8.5 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1600, tolerance = 85208, bonus = 19042, arrivalGap = 3521, giftWait = 2260, courseWait = 5281,
  requestTime = 21646, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, likes = 0 }, { 9 }, { 15 }, { 16 }, { 3, dislikes = 0 }, { 20 }, { 0, table = 1 }, { 6 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
