-- Level 10.8 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1056, expert = 1793, tolerance = 83611, bonus = 18722, arrivalGap = 3361, giftWait = 2181, courseWait = 5042,
  requestTime = 20528, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 2 }, { 9 }, { 0, dislikes = 2 }, { 15 }, { 2, likes = 3 }, { 19 }, { 3, dislikes = 0 }, { 0, table = 1 }, { 16 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 14000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
