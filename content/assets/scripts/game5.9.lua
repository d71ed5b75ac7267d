-- Level 5.9 (tools/make-sample-level.py): 9 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 837, expert = 1404, tolerance = 87014, bonus = 19403, arrivalGap = 3701, giftWait = 2351, courseWait = 5552,
  requestTime = 22910, drinks = 12, songs = 12, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 1 }, { 15 }, { 3, likes = 0 }, { 0, dislikes = 2 }, { 20 }, { 16 }, { 2, likes = 3 }, { 3, dislikes = 1 }, { 6 }, { 1 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 0, cakeTipDelay = 9999000, speaker = 0 }
dofile("scripts/derived_level.lua")
