-- Level 13.5 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1837, tolerance = 81736, bonus = 18347, arrivalGap = 3174, giftWait = 2087, courseWait = 4760,
  requestTime = 19215, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, table = 1 }, { 9 }, { 15 }, { 0, table = 2 }, { 1, likes = 2 }, { 20 }, { 2, dislikes = 0 }, { 16 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 6 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
