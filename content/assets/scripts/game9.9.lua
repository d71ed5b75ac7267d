-- Level 9.9 (tools/make-sample-level.py): 10 guests at 3 tables, built by scripts/derived_level.lua.
gDerivedLevel = { goal = 960, expert = 1620, tolerance = 84236, bonus = 18847, arrivalGap = 3424, giftWait = 2212, courseWait = 5135,
  requestTime = 20965, drinks = 16, songs = 14, boosts = 2, wine = 1, blaster = 1, music = 2,
  coffee = 40, tissue = 40, rowdy = 35, resit = 8,
  tables = { { 280, 330, 4 }, { 540, 330, 4 }, { 410, 520, 4 } }, guests = { { 6 }, { 9 }, { 3, dislikes = 1 }, { 0, table = 1 }, { 15 }, { 20 }, { 2, dislikes = 0 }, { 3, table = 2 }, { 16 }, { 1, dislikes = 3 }, { 2, table = 3 } } }
gDerivedLevel.troubles = { disaster = 40, disasterDelay = 25000, disasterType = "pigeons", cakeTip = 35, cakeTipDelay = 30000, speaker = 8 }
gDerivedSide = { matchDelay = 24000, matchLength = 15000, favourTime = 13000 }
dofile("scripts/derived_level.lua")
