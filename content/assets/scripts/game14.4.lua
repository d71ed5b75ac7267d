-- Level 14.4 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2016, tolerance = 81111, bonus = 18222, arrivalGap = 3111, giftWait = 2056, courseWait = 4667,
  requestTime = 18778, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6, table = 1 }, { 9 }, { 15 }, { 1, table = 2 }, { 2, likes = 3 }, { 16 }, { 19 }, { 0, table = 3 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
