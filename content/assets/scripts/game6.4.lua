-- Level 6.4 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1413, tolerance = 86667, bonus = 19333, arrivalGap = 3667, giftWait = 2333, courseWait = 5500,
  requestTime = 22667, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 2, likes = 3 }, { 3, dislikes = 1 }, { 0 }, { 1 }, { 2, dislikes = 0 }, { 3 }, { 0 }, { 1, dislikes = 3 }, { 2, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 0 }
dofile("scripts/derived_level.lua")
