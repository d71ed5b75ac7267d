-- Level 11.5 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1804, tolerance = 83125, bonus = 18625, arrivalGap = 3313, giftWait = 2156, courseWait = 4969,
  requestTime = 20188, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, likes = 2 }, { 9 }, { 15 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 20 }, { 2, table = 1 }, { 16 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 6 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
