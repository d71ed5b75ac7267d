-- Level 2.2 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1208, tolerance = 89583, bonus = 19917, arrivalGap = 3958, giftWait = 2479, courseWait = 5938,
  requestTime = 24708, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 0, likes = 1 }, { 15 }, { 16 }, { 3, likes = 0 }, { 19 }, { 0, dislikes = 2 }, { 1 }, { 2 }, { 3, dislikes = 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
