-- Level 11.7 (tools/make-sample-level.py): 11 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 1067, expert = 1804, tolerance = 82986, bonus = 18597, arrivalGap = 3299, giftWait = 2149, courseWait = 4948,
  requestTime = 20090, drinks = 17, songs = 15, boosts = 3, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3 }, { 9 }, { 1, dislikes = 3 }, { 15 }, { 3, likes = 0 }, { 20 }, { 0, dislikes = 2 }, { 16 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000, favourTime = 15000, problems = { { "fx/fx_chef_table_fire.lua", 880, 200, 25000 } } }
dofile("scripts/derived_level.lua")
