-- Level 1.7 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1200, tolerance = 89931, bonus = 19986, arrivalGap = 3993, giftWait = 2497, courseWait = 5990,
  requestTime = 24951, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  coffee = 0, tissue = 0, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0 }, { 1, likes = 2 }, { 2 }, { 20 }, { 3 }, { 0, likes = 1 }, { 1 }, { 2, dislikes = 0 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
