-- Level 7.7 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 85764, bonus = 19153, arrivalGap = 3576, giftWait = 2288, courseWait = 5365,
  requestTime = 22035, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 0, table = 1 }, { 1, likes = 2 }, { 15 }, { 3, table = 2 }, { 20 }, { 0, likes = 1 }, { 16 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
dofile("scripts/derived_level.lua")
