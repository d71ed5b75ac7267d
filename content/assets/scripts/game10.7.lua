-- Level 10.7 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1056, expert = 1793, tolerance = 83681, bonus = 18736, arrivalGap = 3368, giftWait = 2184, courseWait = 5052,
  requestTime = 20576, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1 }, { 9 }, { 3, likes = 0 }, { 15 }, { 1, table = 1 }, { 20 }, { 2, likes = 3 }, { 16 }, { 0, table = 2 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
