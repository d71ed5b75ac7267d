-- Level 9.7 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 960, expert = 1610, tolerance = 84375, bonus = 18875, arrivalGap = 3438, giftWait = 2219, courseWait = 5156,
  requestTime = 21063, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 9 }, { 1, table = 1 }, { 15 }, { 3, dislikes = 1 }, { 20 }, { 0, table = 2 }, { 16 }, { 6 }, { 3, table = 3 }, { 0, likes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 15000 }
dofile("scripts/derived_level.lua")
