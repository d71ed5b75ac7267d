-- Level 6.9 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 846, expert = 1413, tolerance = 86319, bonus = 19264, arrivalGap = 3632, giftWait = 2316, courseWait = 5448,
  requestTime = 22424, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 15 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 20 }, { 16 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 6 }, { 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 0 }
dofile("scripts/derived_level.lua")
