-- Level 6.7 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 846, expert = 1413, tolerance = 86458, bonus = 19292, arrivalGap = 3646, giftWait = 2323, courseWait = 5469,
  requestTime = 22521, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 15 }, { 20 }, { 16 }, { 2, table = 2 }, { 6 }, { 0 }, { 1, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 0 }
dofile("scripts/derived_level.lua")
