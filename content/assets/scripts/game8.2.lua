-- Level 8.2 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1590, tolerance = 85417, bonus = 19083, arrivalGap = 3542, giftWait = 2271, courseWait = 5313,
  requestTime = 21792, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, likes = 1 }, { 9 }, { 15 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 19 }, { 16 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 6 }, { 1, likes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
