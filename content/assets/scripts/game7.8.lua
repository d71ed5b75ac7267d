-- Level 7.8 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1590, tolerance = 85694, bonus = 19139, arrivalGap = 3569, giftWait = 2285, courseWait = 5354,
  requestTime = 21986, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 15 }, { 16 }, { 19 }, { 1, dislikes = 2 }, { 2, table = 1 }, { 6 }, { 0, dislikes = 2 }, { 1, table = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
dofile("scripts/derived_level.lua")
