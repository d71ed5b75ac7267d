-- Level 14.10 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1188, expert = 2028, tolerance = 80694, bonus = 18139, arrivalGap = 3069, giftWait = 2035, courseWait = 4604,
  requestTime = 18486, drinks = 19, songs = 16, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6, table = 1 }, { 9 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 15 }, { 1, dislikes = 3 }, { 19 }, { 2, table = 3 }, { 16 }, { 0, dislikes = 2 }, { 1, table = 1 }, { 2, likes = 3 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 20000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 19000 } } }
dofile("scripts/derived_level.lua")
