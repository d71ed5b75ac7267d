-- Level 9.2 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1610, tolerance = 84722, bonus = 18944, arrivalGap = 3472, giftWait = 2236, courseWait = 5208,
  requestTime = 21306, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, dislikes = 0 }, { 9 }, { 15 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 19 }, { 16 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 6 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 14000 }
dofile("scripts/derived_level.lua")
