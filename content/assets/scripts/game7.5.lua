-- Level 7.5 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 85903, bonus = 19181, arrivalGap = 3590, giftWait = 2295, courseWait = 5385,
  requestTime = 22132, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, table = 1 }, { 2, likes = 3 }, { 15 }, { 16 }, { 1, likes = 2 }, { 20 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
dofile("scripts/derived_level.lua")
