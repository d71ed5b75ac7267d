-- Level 3.10 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1377, tolerance = 88333, bonus = 19667, arrivalGap = 3833, giftWait = 2417, courseWait = 5750,
  requestTime = 23833, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 2, likes = 3 }, { 15 }, { 0, table = 1 }, { 1, likes = 2 }, { 19 }, { 16 }, { 3 }, { 0, likes = 1 }, { 6 }, { 2, dislikes = 0 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
