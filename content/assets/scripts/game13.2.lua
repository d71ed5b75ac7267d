-- Level 13.2 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1826, tolerance = 81944, bonus = 18389, arrivalGap = 3194, giftWait = 2097, courseWait = 4792,
  requestTime = 19361, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6, table = 1 }, { 9 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 2, likes = 3 }, { 19 }, { 15 }, { 0, table = 3 }, { 1, likes = 2 }, { 16 }, { 3, table = 1 }, { 0, likes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
