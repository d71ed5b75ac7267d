-- Level 11.9 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1804, tolerance = 82847, bonus = 18569, arrivalGap = 3285, giftWait = 2142, courseWait = 4927,
  requestTime = 19993, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1 }, { 9 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 15 }, { 20 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 16 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
