-- Level 1.6 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1200, tolerance = 90000, bonus = 20000, arrivalGap = 4000, giftWait = 2500, courseWait = 6000,
  requestTime = 25000, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 0, tissue = 0, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 19 }, { 2 }, { 3, table = 2 }, { 0 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
