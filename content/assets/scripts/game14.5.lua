-- Level 14.5 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2016, tolerance = 81042, bonus = 18208, arrivalGap = 3104, giftWait = 2052, courseWait = 4656,
  requestTime = 18729, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, likes = 0 }, { 9 }, { 15 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 20 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 6, table = 2 }, { 16 }, { 1, dislikes = 3 }, { 2, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
