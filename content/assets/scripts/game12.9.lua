-- Level 12.9 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1826, tolerance = 82153, bonus = 18431, arrivalGap = 3215, giftWait = 2108, courseWait = 4823,
  requestTime = 19507, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 9 }, { 1, dislikes = 3 }, { 2, table = 1 }, { 15 }, { 20 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 16 }, { 3, dislikes = 1 }, { 0, table = 3 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
