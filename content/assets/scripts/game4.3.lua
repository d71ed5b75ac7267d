-- Level 4.3 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1386, tolerance = 88125, bonus = 19625, arrivalGap = 3813, giftWait = 2406, courseWait = 5719,
  requestTime = 23688, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1, likes = 2 }, { 2, dislikes = 0 }, { 15 }, { 0, likes = 1 }, { 20 }, { 1, dislikes = 2 }, { 16 }, { 6 }, { 0, dislikes = 2 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 9999000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
