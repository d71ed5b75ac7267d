-- Level 3.3 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1216, tolerance = 88819, bonus = 19764, arrivalGap = 3882, giftWait = 2441, courseWait = 5823,
  requestTime = 24174, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 3, table = 1 }, { 0, likes = 1 }, { 15 }, { 16 }, { 20 }, { 3, likes = 0 }, { 6 }, { 1, dislikes = 3 }, { 2, likes = 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
