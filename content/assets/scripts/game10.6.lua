-- Level 10.6 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1056, expert = 1793, tolerance = 83750, bonus = 18750, arrivalGap = 3375, giftWait = 2188, courseWait = 5063,
  requestTime = 20625, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, likes = 1 }, { 9 }, { 2, table = 1 }, { 15 }, { 0, dislikes = 2 }, { 19 }, { 1, table = 2 }, { 16 }, { 3, dislikes = 1 }, { 0, table = 3 }, { 6 }, { 2, dislikes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
