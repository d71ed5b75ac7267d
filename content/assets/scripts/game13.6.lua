-- Level 13.6 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1837, tolerance = 81667, bonus = 18333, arrivalGap = 3167, giftWait = 2083, courseWait = 4750,
  requestTime = 19167, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, likes = 3 }, { 9 }, { 0, table = 1 }, { 15 }, { 2, dislikes = 0 }, { 19 }, { 3, table = 2 }, { 16 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 6 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
