-- Level 5.1 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1395, tolerance = 87569, bonus = 19514, arrivalGap = 3757, giftWait = 2378, courseWait = 5635,
  requestTime = 23299, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, table = 1 }, { 15 }, { 16 }, { 0, table = 2 }, { 20 }, { 6 }, { 2 }, { 3, table = 3 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
gDerivedLevel.troubles = { disaster = 100, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
