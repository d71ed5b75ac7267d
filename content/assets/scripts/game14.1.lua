-- Level 14.1 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1089, expert = 1837, tolerance = 81319, bonus = 18264, arrivalGap = 3132, giftWait = 2066, courseWait = 4698,
  requestTime = 18924, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, table = 1 }, { 9 }, { 1, dislikes = 3 }, { 6, table = 2 }, { 15 }, { 20 }, { 0, dislikes = 2 }, { 1, table = 3 }, { 2, likes = 3 }, { 16 }, { 0, table = 1 }, { 1, likes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
