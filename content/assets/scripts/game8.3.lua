-- Level 8.3 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 950, expert = 1590, tolerance = 85347, bonus = 19069, arrivalGap = 3535, giftWait = 2267, courseWait = 5302,
  requestTime = 21743, drinks = 15, songs = 13, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, dislikes = 3 }, { 9 }, { 15 }, { 0, dislikes = 2 }, { 1, table = 1 }, { 20 }, { 16 }, { 3, dislikes = 1 }, { 0, table = 2 }, { 6 }, { 2 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 45000, speaker = 8 }
gDerivedSide = { matchDelay = 23000, matchLength = 15000 }
dofile("scripts/derived_level.lua")
