-- Level 9.3 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1610, tolerance = 84653, bonus = 18931, arrivalGap = 3465, giftWait = 2233, courseWait = 5198,
  requestTime = 21257, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, table = 1 }, { 9 }, { 15 }, { 2, table = 2 }, { 3, likes = 0 }, { 20 }, { 16 }, { 1, table = 3 }, { 2, likes = 3 }, { 6 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 15000 }
dofile("scripts/derived_level.lua")
