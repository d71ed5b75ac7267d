-- Level 1.8 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1200, tolerance = 89861, bonus = 19972, arrivalGap = 3986, giftWait = 2493, courseWait = 5979,
  requestTime = 24903, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 0, tissue = 0, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0 }, { 1 }, { 2, dislikes = 0 }, { 3 }, { 19 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
