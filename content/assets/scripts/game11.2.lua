-- Level 11.2 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1793, tolerance = 83333, bonus = 18667, arrivalGap = 3333, giftWait = 2167, courseWait = 5000,
  requestTime = 20333, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2, likes = 3 }, { 9 }, { 6, table = 1 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 19 }, { 15 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 16 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
