-- Level 12.5 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1815, tolerance = 82431, bonus = 18486, arrivalGap = 3243, giftWait = 2122, courseWait = 4865,
  requestTime = 19701, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, dislikes = 1 }, { 9 }, { 15 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 20 }, { 0, likes = 1 }, { 16 }, { 2, table = 2 }, { 3, likes = 0 }, { 6 }, { 1, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
