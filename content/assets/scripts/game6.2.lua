-- Level 6.2 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 86806, bonus = 19361, arrivalGap = 3681, giftWait = 2340, courseWait = 5521,
  requestTime = 22764, drinks = 14, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 1,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 0, dislikes = 2 }, { 15 }, { 16 }, { 3, dislikes = 0 }, { 19 }, { 0, table = 1 }, { 6 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 0 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "dog", cakeTip = 35, cakeTipDelay = 30000, speaker = 0 }
dofile("scripts/derived_level.lua")
