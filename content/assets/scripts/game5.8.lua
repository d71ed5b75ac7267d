-- Level 5.8 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 87083, bonus = 19417, arrivalGap = 3708, giftWait = 2354, courseWait = 5563,
  requestTime = 22958, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 0 }, { 1 }, { 2, table = 1 }, { 3 }, { 0 }, { 1, table = 2 }, { 2, likes = 3 }, { 3 }, { 0, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 45000, speaker = 0 }
dofile("scripts/derived_level.lua")
