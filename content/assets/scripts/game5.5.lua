-- Level 5.5 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1395, tolerance = 87292, bonus = 19458, arrivalGap = 3729, giftWait = 2365, courseWait = 5594,
  requestTime = 23104, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1 }, { 2, dislikes = 0 }, { 15 }, { 16 }, { 20 }, { 1, dislikes = 2 }, { 2, table = 1 }, { 6 }, { 0, dislikes = 2 }, { 1, table = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
