-- Level 4.6 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1386, tolerance = 87917, bonus = 19583, arrivalGap = 3792, giftWait = 2396, courseWait = 5688,
  requestTime = 23542, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0 }, { 1, dislikes = 2 }, { 2, table = 1 }, { 15 }, { 19 }, { 0, dislikes = 2 }, { 1, table = 2 }, { 16 }, { 6 }, { 0, table = 3 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
