-- Level 12.6 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1815, tolerance = 82361, bonus = 18472, arrivalGap = 3236, giftWait = 2118, courseWait = 4854,
  requestTime = 19653, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, table = 1 }, { 9 }, { 2, dislikes = 0 }, { 15 }, { 0, likes = 1 }, { 19 }, { 1, dislikes = 3 }, { 16 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 6 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
