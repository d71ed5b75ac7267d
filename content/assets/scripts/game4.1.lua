-- Level 4.1 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1377, tolerance = 88264, bonus = 19653, arrivalGap = 3826, giftWait = 2413, courseWait = 5740,
  requestTime = 23785, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 15,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, dislikes = 1 }, { 15 }, { 16 }, { 2, dislikes = 0 }, { 20 }, { 6 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
