-- Level 9.5 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1610, tolerance = 84514, bonus = 18903, arrivalGap = 3451, giftWait = 2226, courseWait = 5177,
  requestTime = 21160, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 9 }, { 15 }, { 16 }, { 1, table = 1 }, { 20 }, { 2, likes = 3 }, { 3 }, { 0, table = 2 }, { 1, likes = 2 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 13000 }
dofile("scripts/derived_level.lua")
