-- Level 9.4 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1610, tolerance = 84583, bonus = 18917, arrivalGap = 3458, giftWait = 2229, courseWait = 5188,
  requestTime = 21208, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, likes = 1 }, { 9 }, { 15 }, { 3, likes = 0 }, { 0, dislikes = 1 }, { 19 }, { 16 }, { 6 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 12000 }
dofile("scripts/derived_level.lua")
