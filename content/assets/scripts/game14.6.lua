-- Level 14.6 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2016, tolerance = 80972, bonus = 18194, arrivalGap = 3097, giftWait = 2049, courseWait = 4646,
  requestTime = 18681, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 2 }, { 9 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 6, table = 1 }, { 1, likes = 2 }, { 19 }, { 15 }, { 3, table = 2 }, { 0, likes = 1 }, { 16 }, { 2, table = 3 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
