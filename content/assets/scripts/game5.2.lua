-- Level 5.2 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1395, tolerance = 87500, bonus = 19500, arrivalGap = 3750, giftWait = 2375, courseWait = 5625,
  requestTime = 23250, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, likes = 3 }, { 15 }, { 16 }, { 1, likes = 2 }, { 19 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 100, disasterDelay = 30000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
