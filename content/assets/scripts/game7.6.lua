-- Level 7.6 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 85833, bonus = 19167, arrivalGap = 3583, giftWait = 2292, courseWait = 5375,
  requestTime = 22083, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 15 }, { 2, dislikes = 0 }, { 19 }, { 3, table = 2 }, { 16 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
dofile("scripts/derived_level.lua")
