-- Level 4.3 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 828, expert = 1386, tolerance = 88125, bonus = 19625, arrivalGap = 3813, giftWait = 2406, courseWait = 5719,
  requestTime = 23688, drinks = 12, songs = 10, boosts = 2, wine = 1, blaster = 1, music = 2,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 430, 520, 2 } }, guests = { { 1, likes = 2 }, { 2, dislikes = 0 }, { 3 }, { 0, likes = 1 }, { 1, dislikes = 3 }, { 2 }, { 3 }, { 0, dislikes = 2 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 0, disasterDelay = 40000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 45000, speaker = 0 }
dofile("scripts/derived_level.lua")
