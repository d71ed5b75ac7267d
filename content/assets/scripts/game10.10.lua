-- Level 10.10 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1793, tolerance = 83472, bonus = 18694, arrivalGap = 3347, giftWait = 2174, courseWait = 5021,
  requestTime = 20431, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 2 }, { 9 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 15 }, { 19 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 16 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 6, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
