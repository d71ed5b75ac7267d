-- Level 8.9 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1600, tolerance = 84931, bonus = 18986, arrivalGap = 3493, giftWait = 2247, courseWait = 5240,
  requestTime = 21451, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 15 }, { 20 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 16 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
