-- Level 12.2 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1815, tolerance = 82639, bonus = 18528, arrivalGap = 3264, giftWait = 2132, courseWait = 4896,
  requestTime = 19847, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 2 }, { 9 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 6, table = 1 }, { 19 }, { 15 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 16 }, { 1, dislikes = 3 }, { 2, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
