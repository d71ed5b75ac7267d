-- Level 9.1 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1600, tolerance = 84792, bonus = 18958, arrivalGap = 3479, giftWait = 2240, courseWait = 5219,
  requestTime = 21354, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, likes = 2 }, { 9 }, { 3, table = 1 }, { 0, likes = 1 }, { 15 }, { 20 }, { 16 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 6 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 13000 }
dofile("scripts/derived_level.lua")
