-- Level 15.4 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2028, tolerance = 80417, bonus = 18083, arrivalGap = 3042, giftWait = 2021, courseWait = 4563,
  requestTime = 18292, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, likes = 1 }, { 9 }, { 15 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 16 }, { 19 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 6, table = 1 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3, table = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 15000 } } }
dofile("scripts/derived_level.lua")
