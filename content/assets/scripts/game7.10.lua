-- Level 7.10 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1590, tolerance = 85556, bonus = 19111, arrivalGap = 3556, giftWait = 2278, courseWait = 5333,
  requestTime = 21889, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, dislikes = 0 }, { 15 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 16 }, { 19 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 6 }, { 2 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
dofile("scripts/derived_level.lua")
