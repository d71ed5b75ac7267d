-- Level 10.5 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 960, expert = 1620, tolerance = 83819, bonus = 18764, arrivalGap = 3382, giftWait = 2191, courseWait = 5073,
  requestTime = 20674, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, table = 1 }, { 9 }, { 15 }, { 16 }, { 3, likes = 0 }, { 20 }, { 0, dislikes = 2 }, { 6 }, { 2, likes = 3 }, { 3, dislikes = 0 }, { 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
