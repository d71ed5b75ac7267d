-- Level 2.7 (tools/make-sample-level.py): 8 guests at 2 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 728, expert = 1216, tolerance = 89236, bonus = 19847, arrivalGap = 3924, giftWait = 2462, courseWait = 5885,
  requestTime = 24465, drinks = 10, songs = 0, boosts = 1, wine = 1, blaster = 0, music = 2,
  coffee = 40, tissue = 40, rowdy = 0, resit = 0,
  tables = { { 280, 330, 4 }, { 540, 330, 4 } }, guests = { { 1 }, { 15 }, { 3, dislikes = 1 }, { 16 }, { 20 }, { 1 }, { 2, dislikes = 0 }, { 3 }, { 0 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
