-- Level 1.10 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 720, expert = 1208, tolerance = 89722, bonus = 19944, arrivalGap = 3972, giftWait = 2486, courseWait = 5958,
  requestTime = 24806, drinks = 0, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 0, tissue = 0, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2, dislikes = 0 }, { 3 }, { 0 }, { 1, dislikes = 3 }, { 19 }, { 2 }, { 3 }, { 0, dislikes = 2 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
