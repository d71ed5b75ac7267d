-- Level 7.3 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 940, expert = 1580, tolerance = 86042, bonus = 19208, arrivalGap = 3604, giftWait = 2302, courseWait = 5406,
  requestTime = 22229, drinks = 14, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 3, likes = 0 }, { 0, dislikes = 2 }, { 15 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 20 }, { 16 }, { 1, likes = 2 }, { 2, dislikes = 0 }, { 6 }, { 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
dofile("scripts/derived_level.lua")
