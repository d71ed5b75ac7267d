-- Level 5.7 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 87153, bonus = 19431, arrivalGap = 3715, giftWait = 2358, courseWait = 5573,
  requestTime = 23007, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 15 }, { 20 }, { 16 }, { 0, dislikes = 2 }, { 6 }, { 2 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
