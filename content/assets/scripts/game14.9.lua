-- Level 14.9 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2016, tolerance = 80764, bonus = 18153, arrivalGap = 3076, giftWait = 2038, courseWait = 4615,
  requestTime = 18535, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 3, table = 1 }, { 0, likes = 1 }, { 20 }, { 1, dislikes = 3 }, { 15 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 16 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 17000 } } }
dofile("scripts/derived_level.lua")
