-- Level 3.5 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 819, expert = 1377, tolerance = 88681, bonus = 19736, arrivalGap = 3868, giftWait = 2434, courseWait = 5802,
  requestTime = 24076, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 6 }, { 2, table = 1 }, { 15 }, { 16 }, { 20 }, { 1, table = 2 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 1, likes = 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
