-- Level 8.8 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1600, tolerance = 85000, bonus = 19000, arrivalGap = 3500, giftWait = 2250, courseWait = 5250,
  requestTime = 21500, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 0, table = 1 }, { 15 }, { 16 }, { 19 }, { 3, table = 2 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
