-- Level 3.9 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1377, tolerance = 88403, bonus = 19681, arrivalGap = 3840, giftWait = 2420, courseWait = 5760,
  requestTime = 23882, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1 }, { 15 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 20 }, { 16 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 6 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
