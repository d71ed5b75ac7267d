-- Level 8.6 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1600, tolerance = 85139, bonus = 19028, arrivalGap = 3514, giftWait = 2257, courseWait = 5271,
  requestTime = 21597, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 2 }, { 9 }, { 2, likes = 3 }, { 15 }, { 0, table = 1 }, { 19 }, { 1, likes = 2 }, { 16 }, { 3, table = 2 }, { 0, likes = 1 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
