-- Level 15.7 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2040, tolerance = 80208, bonus = 18042, arrivalGap = 3021, giftWait = 2010, courseWait = 4531,
  requestTime = 18146, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, likes = 0 }, { 9 }, { 6, table = 1 }, { 15 }, { 3, dislikes = 1 }, { 0, table = 2 }, { 20 }, { 16 }, { 2, dislikes = 0 }, { 3, table = 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
