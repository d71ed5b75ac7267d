-- Level 5.10 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 86944, bonus = 19389, arrivalGap = 3694, giftWait = 2347, courseWait = 5542,
  requestTime = 22861, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, table = 1 }, { 15 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 19 }, { 16 }, { 6 }, { 0, table = 3 }, { 1 }, { 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
