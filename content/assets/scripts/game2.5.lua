-- Level 2.5 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1208, tolerance = 89375, bonus = 19875, arrivalGap = 3938, giftWait = 2469, courseWait = 5906,
  requestTime = 24563, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 0, dislikes = 2 }, { 15 }, { 16 }, { 20 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1 }, { 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
