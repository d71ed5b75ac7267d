-- Level 12.8 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1826, tolerance = 82222, bonus = 18444, arrivalGap = 3222, giftWait = 2111, courseWait = 4833,
  requestTime = 19556, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 0, likes = 1 }, { 15 }, { 2, table = 1 }, { 19 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 16 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
