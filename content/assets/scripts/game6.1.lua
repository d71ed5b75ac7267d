-- Level 6.1 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 86875, bonus = 19375, arrivalGap = 3688, giftWait = 2344, courseWait = 5531,
  requestTime = 22813, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, likes = 0 }, { 15 }, { 16 }, { 2, likes = 3 }, { 20 }, { 6 }, { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 100, cakeTipDelay = 45000, speaker = 0 }
dofile("scripts/derived_level.lua")
