-- Level 11.10 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1804, tolerance = 82778, bonus = 18556, arrivalGap = 3278, giftWait = 2139, courseWait = 4917,
  requestTime = 19944, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6, table = 1 }, { 9 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 15 }, { 19 }, { 3, dislikes = 1 }, { 0, table = 3 }, { 16 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 0, likes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
