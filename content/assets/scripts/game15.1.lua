-- Level 15.1 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2028, tolerance = 80625, bonus = 18125, arrivalGap = 3063, giftWait = 2031, courseWait = 4594,
  requestTime = 18438, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, likes = 2 }, { 9 }, { 6, table = 1 }, { 0, likes = 1 }, { 15 }, { 2, table = 2 }, { 20 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 1, table = 3 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 16 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
gDerivedSide = { matchDelay = 21000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
