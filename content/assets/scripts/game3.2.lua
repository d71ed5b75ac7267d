-- Level 3.2 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1216, tolerance = 88889, bonus = 19778, arrivalGap = 3889, giftWait = 2444, courseWait = 5833,
  requestTime = 24222, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2, dislikes = 0 }, { 15 }, { 16 }, { 1, dislikes = 2 }, { 19 }, { 2, table = 1 }, { 6 }, { 0 }, { 1, table = 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
