-- Level 7.1 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 86181, bonus = 19236, arrivalGap = 3618, giftWait = 2309, courseWait = 5427,
  requestTime = 22326, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 15 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 16 }, { 20 }, { 6 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2, dislikes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 100 }
dofile("scripts/derived_level.lua")
