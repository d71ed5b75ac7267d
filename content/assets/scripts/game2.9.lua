-- Level 2.9 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1216, tolerance = 89097, bonus = 19819, arrivalGap = 3910, giftWait = 2455, courseWait = 5865,
  requestTime = 24368, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3 }, { 15 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 20 }, { 16 }, { 0 }, { 1, dislikes = 3 }, { 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
