-- Level 1.9 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1200, tolerance = 89792, bonus = 19958, arrivalGap = 3979, giftWait = 2490, courseWait = 5969,
  requestTime = 24854, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  coffee = 0, tissue = 0, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 2 }, { 3, table = 1 }, { 0, likes = 1 }, { 20 }, { 1 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
