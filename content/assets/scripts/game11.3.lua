-- Level 11.3 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1793, tolerance = 83264, bonus = 18653, arrivalGap = 3326, giftWait = 2163, courseWait = 4990,
  requestTime = 20285, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, dislikes = 1 }, { 9 }, { 15 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 20 }, { 16 }, { 1, dislikes = 3 }, { 2, table = 2 }, { 6 }, { 0, dislikes = 2 }, { 1, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
