-- Level 15.3 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2028, tolerance = 80486, bonus = 18097, arrivalGap = 3049, giftWait = 2024, courseWait = 4573,
  requestTime = 18340, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6, table = 1 }, { 9 }, { 1, dislikes = 3 }, { 2, table = 2 }, { 3, likes = 0 }, { 15 }, { 20 }, { 1, table = 3 }, { 2, likes = 3 }, { 16 }, { 0, table = 1 }, { 1, likes = 2 }, { 2, dislikes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
