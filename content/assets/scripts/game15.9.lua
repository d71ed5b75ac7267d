-- Level 15.9 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2040, tolerance = 80069, bonus = 18014, arrivalGap = 3007, giftWait = 2003, courseWait = 4510,
  requestTime = 18049, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 20 }, { 3, table = 2 }, { 15 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 16 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
