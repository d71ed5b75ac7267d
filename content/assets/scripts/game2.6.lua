-- Level 2.6 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1208, tolerance = 89306, bonus = 19861, arrivalGap = 3931, giftWait = 2465, courseWait = 5896,
  requestTime = 24514, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0 }, { 1, table = 1 }, { 2, likes = 3 }, { 15 }, { 19 }, { 16 }, { 1, likes = 2 }, { 2 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
