-- Level 4.10 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1395, tolerance = 87639, bonus = 19528, arrivalGap = 3764, giftWait = 2382, courseWait = 5646,
  requestTime = 23347, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 2 }, { 15 }, { 2, likes = 3 }, { 3, dislikes = 0 }, { 19 }, { 16 }, { 6 }, { 2, dislikes = 0 }, { 3 }, { 0 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
