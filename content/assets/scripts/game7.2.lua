-- Level 7.2 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 86111, bonus = 19222, arrivalGap = 3611, giftWait = 2306, courseWait = 5417,
  requestTime = 22278, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, table = 1 }, { 15 }, { 16 }, { 1, table = 2 }, { 2, likes = 3 }, { 19 }, { 6 }, { 0, table = 3 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
dofile("scripts/derived_level.lua")
