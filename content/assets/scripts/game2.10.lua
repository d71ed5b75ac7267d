-- Level 2.10 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1216, tolerance = 89028, bonus = 19806, arrivalGap = 3903, giftWait = 2451, courseWait = 5854,
  requestTime = 24319, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0, table = 1 }, { 15 }, { 16 }, { 3, table = 2 }, { 19 }, { 0 }, { 1 }, { 2, table = 1 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
