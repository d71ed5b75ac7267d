-- Level 4.9 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1395, tolerance = 87708, bonus = 19542, arrivalGap = 3771, giftWait = 2385, courseWait = 5656,
  requestTime = 23396, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 15 }, { 1, table = 1 }, { 2, likes = 3 }, { 20 }, { 16 }, { 0, table = 2 }, { 1, likes = 2 }, { 6 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
