-- Level 14.3 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2016, tolerance = 81181, bonus = 18236, arrivalGap = 3118, giftWait = 2059, courseWait = 4677,
  requestTime = 18826, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 9 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 6, table = 1 }, { 15 }, { 20 }, { 3, dislikes = 1 }, { 0, table = 2 }, { 16 }, { 2, dislikes = 0 }, { 3, table = 3 }, { 0, likes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
