-- Level 7.4 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 85972, bonus = 19194, arrivalGap = 3597, giftWait = 2299, courseWait = 5396,
  requestTime = 22181, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 1 }, { 1, table = 1 }, { 15 }, { 3, dislikes = 1 }, { 0, table = 2 }, { 19 }, { 16 }, { 6 }, { 3, table = 3 }, { 0, likes = 1 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
dofile("scripts/derived_level.lua")
