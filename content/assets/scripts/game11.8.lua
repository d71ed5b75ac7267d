-- Level 11.8 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1804, tolerance = 82917, bonus = 18583, arrivalGap = 3292, giftWait = 2146, courseWait = 4938,
  requestTime = 20042, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 2, table = 1 }, { 15 }, { 0, dislikes = 2 }, { 19 }, { 1, table = 2 }, { 2, likes = 3 }, { 3 }, { 0, table = 3 }, { 1, likes = 2 }, { 16 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
