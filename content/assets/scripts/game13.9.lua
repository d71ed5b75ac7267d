-- Level 13.9 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1089, expert = 1837, tolerance = 81458, bonus = 18292, arrivalGap = 3146, giftWait = 2073, courseWait = 4719,
  requestTime = 19021, drinks = 18, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 9 }, { 3, table = 1 }, { 0, likes = 1 }, { 15 }, { 20 }, { 2, table = 2 }, { 3, likes = 0 }, { 16 }, { 1, table = 3 }, { 2, likes = 3 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
