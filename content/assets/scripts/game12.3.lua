-- Level 12.3 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1815, tolerance = 82569, bonus = 18514, arrivalGap = 3257, giftWait = 2128, courseWait = 4885,
  requestTime = 19799, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, table = 1 }, { 9 }, { 15 }, { 0, table = 2 }, { 1, likes = 2 }, { 20 }, { 16 }, { 3, table = 3 }, { 0, likes = 1 }, { 6 }, { 2, dislikes = 0 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
