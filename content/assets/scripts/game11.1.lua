-- Level 11.1 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1793, tolerance = 83403, bonus = 18681, arrivalGap = 3340, giftWait = 2170, courseWait = 5010,
  requestTime = 20382, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, table = 1 }, { 9 }, { 3, dislikes = 1 }, { 6, table = 2 }, { 15 }, { 20 }, { 2, dislikes = 0 }, { 3, table = 3 }, { 0, likes = 1 }, { 16 }, { 2, table = 1 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
