-- Level 13.7 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1837, tolerance = 81597, bonus = 18319, arrivalGap = 3160, giftWait = 2080, courseWait = 4740,
  requestTime = 19118, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 9 }, { 1, likes = 2 }, { 15 }, { 3, table = 1 }, { 20 }, { 0, likes = 1 }, { 16 }, { 2, table = 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
