-- Level 8.10 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1600, tolerance = 84861, bonus = 18972, arrivalGap = 3486, giftWait = 2243, courseWait = 5229,
  requestTime = 21403, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, table = 1 }, { 9 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 15 }, { 19 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 16 }, { 6 }, { 1, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
