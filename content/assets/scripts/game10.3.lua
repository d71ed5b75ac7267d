-- Level 10.3 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 960, expert = 1620, tolerance = 83958, bonus = 18792, arrivalGap = 3396, giftWait = 2198, courseWait = 5094,
  requestTime = 20771, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, likes = 2 }, { 9 }, { 15 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 20 }, { 16 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 6 }, { 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 30000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 35000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000, favourTime = 13000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 21000 } } }
dofile("scripts/derived_level.lua")
