-- Level 2.4 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1208, tolerance = 89444, bonus = 19889, arrivalGap = 3944, giftWait = 2472, courseWait = 5917,
  requestTime = 24611, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 1,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 2 }, { 3, likes = 0 }, { 15 }, { 16 }, { 19 }, { 2, likes = 3 }, { 3 }, { 0, dislikes = 2 }, { 1, likes = 2 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "dog", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
