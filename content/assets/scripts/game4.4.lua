-- Level 4.4 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1386, tolerance = 88056, bonus = 19611, arrivalGap = 3806, giftWait = 2403, courseWait = 5708,
  requestTime = 23639, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, dislikes = 0 }, { 3, table = 1 }, { 15 }, { 16 }, { 19 }, { 2, table = 2 }, { 6 }, { 0 }, { 1, table = 3 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
