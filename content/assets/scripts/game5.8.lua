-- Level 5.8 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 87083, bonus = 19417, arrivalGap = 3708, giftWait = 2354, courseWait = 5563,
  requestTime = 22958, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0 }, { 15 }, { 2, table = 1 }, { 16 }, { 19 }, { 6 }, { 1, table = 2 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
