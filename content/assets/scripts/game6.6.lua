-- Level 6.6 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1413, tolerance = 86528, bonus = 19306, arrivalGap = 3653, giftWait = 2326, courseWait = 5479,
  requestTime = 22569, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 15 }, { 19 }, { 0, likes = 1 }, { 1, dislikes = 2 }, { 16 }, { 6 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 0 }
dofile("scripts/derived_level.lua")
