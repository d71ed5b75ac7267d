-- Level 6.10 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 86250, bonus = 19250, arrivalGap = 3625, giftWait = 2313, courseWait = 5438,
  requestTime = 22375, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, likes = 1 }, { 15 }, { 2, table = 1 }, { 3, likes = 0 }, { 16 }, { 19 }, { 1, table = 2 }, { 2, likes = 3 }, { 6 }, { 0, dislikes = 2 }, { 1, likes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 0 }
dofile("scripts/derived_level.lua")
