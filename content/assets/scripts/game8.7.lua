-- Level 8.7 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1600, tolerance = 85069, bonus = 19014, arrivalGap = 3507, giftWait = 2253, courseWait = 5260,
  requestTime = 21549, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1 }, { 9 }, { 3, dislikes = 1 }, { 15 }, { 1, likes = 2 }, { 20 }, { 2, dislikes = 3 }, { 16 }, { 6 }, { 1, dislikes = 3 }, { 2, table = 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 22000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
