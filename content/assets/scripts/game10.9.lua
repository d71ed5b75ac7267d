-- Level 10.9 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1056, expert = 1793, tolerance = 83542, bonus = 18708, arrivalGap = 3354, giftWait = 2177, courseWait = 5031,
  requestTime = 20479, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, dislikes = 1 }, { 9 }, { 1, table = 1 }, { 2, likes = 3 }, { 15 }, { 20 }, { 0, table = 2 }, { 1, likes = 2 }, { 16 }, { 3, table = 3 }, { 0, likes = 1 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
