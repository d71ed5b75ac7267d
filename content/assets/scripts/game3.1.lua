-- Level 3.1 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1216, tolerance = 88958, bonus = 19792, arrivalGap = 3896, giftWait = 2448, courseWait = 5844,
  requestTime = 24271, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 100, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1, likes = 2 }, { 15 }, { 16 }, { 0, likes = 1 }, { 20 }, { 6 }, { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
