-- Level 15.2 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2028, tolerance = 80556, bonus = 18111, arrivalGap = 3056, giftWait = 2028, courseWait = 4583,
  requestTime = 18389, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, dislikes = 0 }, { 9 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 6, table = 1 }, { 3, likes = 0 }, { 19 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 15 }, { 3, dislikes = 1 }, { 0, table = 3 }, { 16 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
