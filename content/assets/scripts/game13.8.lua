-- Level 13.8 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1837, tolerance = 81528, bonus = 18306, arrivalGap = 3153, giftWait = 2076, courseWait = 4729,
  requestTime = 19069, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0 }, { 9 }, { 2, dislikes = 0 }, { 15 }, { 0, likes = 1 }, { 19 }, { 1, dislikes = 2 }, { 2, table = 1 }, { 16 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
