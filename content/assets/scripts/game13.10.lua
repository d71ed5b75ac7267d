-- Level 13.10 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1089, expert = 1837, tolerance = 81389, bonus = 18278, arrivalGap = 3139, giftWait = 2069, courseWait = 4708,
  requestTime = 18972, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, dislikes = 0 }, { 9 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 15 }, { 19 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 16 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 6, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
