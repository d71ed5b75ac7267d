-- Level 15.10 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2040, tolerance = 80000, bonus = 18000, arrivalGap = 3000, giftWait = 2000, courseWait = 4500,
  requestTime = 18000, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, likes = 3 }, { 9 }, { 6, table = 1 }, { 1, likes = 2 }, { 15 }, { 3, table = 2 }, { 19 }, { 0, likes = 1 }, { 16 }, { 2, table = 3 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
