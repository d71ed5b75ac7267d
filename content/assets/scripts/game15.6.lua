-- Level 15.6 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2028, tolerance = 80278, bonus = 18056, arrivalGap = 3028, giftWait = 2014, courseWait = 4542,
  requestTime = 18194, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6, table = 1 }, { 9 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 19 }, { 15 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 16 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
