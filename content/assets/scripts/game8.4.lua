-- Level 8.4 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1590, tolerance = 85278, bonus = 19056, arrivalGap = 3528, giftWait = 2264, courseWait = 5292,
  requestTime = 21694, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, table = 1 }, { 9 }, { 15 }, { 1, table = 2 }, { 2, likes = 3 }, { 19 }, { 16 }, { 6 }, { 1, likes = 2 }, { 2, dislikes = 3 }, { 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
