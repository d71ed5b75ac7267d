-- Level 13.1 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1826, tolerance = 82014, bonus = 18403, arrivalGap = 3201, giftWait = 2101, courseWait = 4802,
  requestTime = 19410, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 9 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 15 }, { 20 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 6, table = 1 }, { 16 }, { 2, dislikes = 0 }, { 3, table = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
