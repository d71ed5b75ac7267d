-- Level 5.6 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 87222, bonus = 19444, arrivalGap = 3722, giftWait = 2361, courseWait = 5583,
  requestTime = 23056, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 3, table = 1 }, { 0, likes = 1 }, { 15 }, { 19 }, { 2, table = 2 }, { 3, likes = 0 }, { 16 }, { 1, dislikes = 3 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
