-- Level 15.5 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2028, tolerance = 80347, bonus = 18069, arrivalGap = 3035, giftWait = 2017, courseWait = 4552,
  requestTime = 18243, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 9 }, { 15 }, { 0, dislikes = 2 }, { 6, table = 1 }, { 2, likes = 3 }, { 20 }, { 3, dislikes = 1 }, { 0, table = 2 }, { 1, likes = 2 }, { 16 }, { 3, table = 3 }, { 0, likes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
