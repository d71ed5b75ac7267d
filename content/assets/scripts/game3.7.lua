-- Level 3.7 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 819, expert = 1377, tolerance = 88542, bonus = 19708, arrivalGap = 3854, giftWait = 2427, courseWait = 5781,
  requestTime = 23979, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 3 }, { 0, dislikes = 2 }, { 1, table = 1 }, { 15 }, { 20 }, { 16 }, { 0, table = 2 }, { 6 }, { 2 }, { 3, table = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
