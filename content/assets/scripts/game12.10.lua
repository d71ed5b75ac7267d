-- Level 12.10 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1826, tolerance = 82083, bonus = 18417, arrivalGap = 3208, giftWait = 2104, courseWait = 4813,
  requestTime = 19458, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, likes = 1 }, { 9 }, { 6, table = 1 }, { 3, likes = 0 }, { 15 }, { 19 }, { 1, table = 2 }, { 2, likes = 3 }, { 16 }, { 0, table = 3 }, { 1, likes = 2 }, { 2, dislikes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
