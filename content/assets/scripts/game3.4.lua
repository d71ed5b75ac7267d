-- Level 3.4 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 819, expert = 1377, tolerance = 88750, bonus = 19750, arrivalGap = 3875, giftWait = 2438, courseWait = 5813,
  requestTime = 24125, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0, likes = 1 }, { 1, dislikes = 3 }, { 15 }, { 16 }, { 19 }, { 0, dislikes = 2 }, { 6 }, { 2 }, { 3, dislikes = 1 }, { 0, table = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
