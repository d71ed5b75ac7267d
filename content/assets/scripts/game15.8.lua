-- Level 15.8 (tools/make-sample-level.py): 12 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1200, expert = 2040, tolerance = 80139, bonus = 18028, arrivalGap = 3014, giftWait = 2007, courseWait = 4521,
  requestTime = 18097, drinks = 20, songs = 17, boosts = 3, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 2, likes = 3 }, { 15 }, { 0, table = 1 }, { 1, likes = 2 }, { 19 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 16 }, { 3, likes = 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 12000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 23000 } } }
dofile("scripts/derived_level.lua")
