-- Level 9.6 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 960, expert = 1610, tolerance = 84444, bonus = 18889, arrivalGap = 3444, giftWait = 2222, courseWait = 5167,
  requestTime = 21111, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2 }, { 9 }, { 0, dislikes = 2 }, { 15 }, { 2, likes = 3 }, { 19 }, { 3, dislikes = 1 }, { 16 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 14000 }
dofile("scripts/derived_level.lua")
