-- Level 12.7 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1078, expert = 1815, tolerance = 82292, bonus = 18458, arrivalGap = 3229, giftWait = 2115, courseWait = 4844,
  requestTime = 19604, drinks = 18, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1 }, { 9 }, { 3, table = 1 }, { 15 }, { 1, dislikes = 3 }, { 20 }, { 2, table = 2 }, { 16 }, { 0, dislikes = 2 }, { 1, table = 3 }, { 2, likes = 3 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
