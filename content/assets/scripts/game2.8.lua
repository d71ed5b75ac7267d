-- Level 2.8 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1216, tolerance = 89167, bonus = 19833, arrivalGap = 3917, giftWait = 2458, courseWait = 5875,
  requestTime = 24417, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2 }, { 15 }, { 0, table = 1 }, { 16 }, { 19 }, { 2 }, { 3, table = 2 }, { 0, likes = 1 }, { 1, dislikes = 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
