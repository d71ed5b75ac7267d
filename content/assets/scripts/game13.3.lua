-- Level 13.3 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1826, tolerance = 81875, bonus = 18375, arrivalGap = 3188, giftWait = 2094, courseWait = 4781,
  requestTime = 19313, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, likes = 0 }, { 9 }, { 15 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 20 }, { 16 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 6 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
