-- Level 7.9 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1590, tolerance = 85625, bonus = 19125, arrivalGap = 3563, giftWait = 2281, courseWait = 5344,
  requestTime = 21938, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 15 }, { 3, table = 1 }, { 0, likes = 1 }, { 16 }, { 20 }, { 2, table = 2 }, { 3, likes = 0 }, { 6 }, { 1, table = 3 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 35000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 40000, speaker = 8 }
dofile("scripts/derived_level.lua")
