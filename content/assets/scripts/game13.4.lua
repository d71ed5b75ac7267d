-- Level 13.4 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1826, tolerance = 81806, bonus = 18361, arrivalGap = 3181, giftWait = 2090, courseWait = 4771,
  requestTime = 19264, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 2 }, { 9 }, { 15 }, { 3, dislikes = 1 }, { 6, table = 1 }, { 19 }, { 16 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0, likes = 1 }, { 1 }, { 2, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
