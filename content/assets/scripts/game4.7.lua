-- Level 4.7 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1386, tolerance = 87847, bonus = 19569, arrivalGap = 3785, giftWait = 2392, courseWait = 5677,
  requestTime = 23493, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1 }, { 2, table = 1 }, { 3, likes = 0 }, { 0 }, { 1 }, { 2, likes = 3 }, { 3 }, { 0 }, { 1, likes = 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 45000, speaker = 0 }
dofile("scripts/derived_level.lua")
