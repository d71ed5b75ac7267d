-- Level 6.8 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 846, expert = 1413, tolerance = 86389, bonus = 19278, arrivalGap = 3639, giftWait = 2319, courseWait = 5458,
  requestTime = 22472, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2 }, { 15 }, { 0, likes = 1 }, { 16 }, { 19 }, { 6 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 0 }
dofile("scripts/derived_level.lua")
