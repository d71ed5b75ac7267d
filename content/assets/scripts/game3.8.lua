-- Level 3.8 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1377, tolerance = 88472, bonus = 19694, arrivalGap = 3847, giftWait = 2424, courseWait = 5771,
  requestTime = 23931, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0 }, { 15 }, { 2, likes = 3 }, { 16 }, { 19 }, { 6 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
