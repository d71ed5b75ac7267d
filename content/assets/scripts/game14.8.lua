-- Level 14.8 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2016, tolerance = 80833, bonus = 18167, arrivalGap = 3083, giftWait = 2042, courseWait = 4625,
  requestTime = 18583, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 0, table = 1 }, { 15 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 19 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 3, likes = 0 }, { 16 }, { 1, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
