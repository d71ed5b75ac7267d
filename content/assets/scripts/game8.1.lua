-- Level 8.1 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1590, tolerance = 85486, bonus = 19097, arrivalGap = 3549, giftWait = 2274, courseWait = 5323,
  requestTime = 21840, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, table = 1 }, { 9 }, { 1, dislikes = 3 }, { 2, table = 2 }, { 15 }, { 20 }, { 16 }, { 1, table = 3 }, { 2, likes = 3 }, { 6 }, { 0, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
