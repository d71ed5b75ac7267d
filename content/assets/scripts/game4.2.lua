-- Level 4.2 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1386, tolerance = 88194, bonus = 19639, arrivalGap = 3819, giftWait = 2410, courseWait = 5729,
  requestTime = 23736, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, table = 1 }, { 15 }, { 16 }, { 3, table = 2 }, { 19 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2, table = 3 }, { 3, likes = 0 }, { 6 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
