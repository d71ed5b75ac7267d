-- Level 5.4 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1395, tolerance = 87361, bonus = 19472, arrivalGap = 3736, giftWait = 2368, courseWait = 5604,
  requestTime = 23153, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, table = 1 }, { 1, likes = 2 }, { 15 }, { 16 }, { 19 }, { 0, likes = 1 }, { 6 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
