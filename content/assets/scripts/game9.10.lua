-- Level 9.10 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 960, expert = 1620, tolerance = 84167, bonus = 18833, arrivalGap = 3417, giftWait = 2208, courseWait = 5125,
  requestTime = 20917, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, likes = 3 }, { 9 }, { 0, table = 1 }, { 1, likes = 2 }, { 15 }, { 19 }, { 3, dislikes = 1 }, { 0, likes = 1 }, { 16 }, { 6 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 14000 }
dofile("scripts/derived_level.lua")
