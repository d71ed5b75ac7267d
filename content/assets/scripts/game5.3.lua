-- Level 5.3 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1395, tolerance = 87431, bonus = 19486, arrivalGap = 3743, giftWait = 2372, courseWait = 5615,
  requestTime = 23201, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, dislikes = 0 }, { 0, table = 1 }, { 15 }, { 2, dislikes = 0 }, { 20 }, { 3, table = 2 }, { 16 }, { 6 }, { 2, table = 3 }, { 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
