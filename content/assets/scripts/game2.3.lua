-- Level 2.3 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1208, tolerance = 89514, bonus = 19903, arrivalGap = 3951, giftWait = 2476, courseWait = 5927,
  requestTime = 24660, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1, dislikes = 3 }, { 2, table = 1 }, { 15 }, { 16 }, { 20 }, { 1, table = 2 }, { 2 }, { 3 }, { 0, table = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
