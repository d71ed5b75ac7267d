-- Level 12.4 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1815, tolerance = 82500, bonus = 18500, arrivalGap = 3250, giftWait = 2125, courseWait = 4875,
  requestTime = 19750, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, likes = 3 }, { 9 }, { 15 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 19 }, { 16 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 6, table = 1 }, { 3 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
