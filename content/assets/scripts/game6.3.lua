-- Level 6.3 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1413, tolerance = 86736, bonus = 19347, arrivalGap = 3674, giftWait = 2337, courseWait = 5510,
  requestTime = 22715, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, table = 1 }, { 2, likes = 3 }, { 15 }, { 0, table = 2 }, { 20 }, { 1, likes = 2 }, { 16 }, { 3, dislikes = 1 }, { 0, likes = 1 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 0 }
dofile("scripts/derived_level.lua")
