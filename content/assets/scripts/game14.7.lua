-- Level 14.7 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2016, tolerance = 80903, bonus = 18181, arrivalGap = 3090, giftWait = 2045, courseWait = 4635,
  requestTime = 18632, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6, table = 1 }, { 9 }, { 3, dislikes = 1 }, { 15 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 20 }, { 16 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 2 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
