-- Level 4.9 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1395, tolerance = 87708, bonus = 19542, arrivalGap = 3771, giftWait = 2385, courseWait = 5656,
  requestTime = 23396, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 3 }, { 0 }, { 1, table = 1 }, { 2, likes = 3 }, { 3 }, { 0, table = 2 }, { 1, likes = 2 }, { 2 }, { 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 35000, speaker = 0 }
dofile("scripts/derived_level.lua")
