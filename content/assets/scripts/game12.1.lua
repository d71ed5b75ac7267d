-- Level 12.1 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1815, tolerance = 82708, bonus = 18542, arrivalGap = 3271, giftWait = 2135, courseWait = 4906,
  requestTime = 19896, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, likes = 0 }, { 9 }, { 6, table = 1 }, { 2, likes = 3 }, { 15 }, { 20 }, { 0, table = 2 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 16 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
