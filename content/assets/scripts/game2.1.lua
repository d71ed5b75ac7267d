-- Level 2.1 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1208, tolerance = 89653, bonus = 19931, arrivalGap = 3965, giftWait = 2483, courseWait = 5948,
  requestTime = 24757, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  coffee = 100, tissue = 100, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3, table = 1 }, { 15 }, { 16 }, { 2, table = 2 }, { 20 }, { 3 }, { 0, dislikes = 2 }, { 1, table = 1 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
