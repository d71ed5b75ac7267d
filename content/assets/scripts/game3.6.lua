-- Level 3.6 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 819, expert = 1377, tolerance = 88611, bonus = 19722, arrivalGap = 3861, giftWait = 2431, courseWait = 5792,
  requestTime = 24028, drinks = 10, songs = 10, boosts = 1, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 2 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 15 }, { 19 }, { 2, likes = 3 }, { 3, dislikes = 0 }, { 16 }, { 6 }, { 2, dislikes = 0 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
