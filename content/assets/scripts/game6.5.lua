-- Level 6.5 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1413, tolerance = 86597, bonus = 19319, arrivalGap = 3660, giftWait = 2330, courseWait = 5490,
  requestTime = 22618, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 0, table = 1 }, { 15 }, { 16 }, { 20 }, { 3, table = 2 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 0 }
dofile("scripts/derived_level.lua")
