-- The second sample level, venue 1 level 2: the same blue and red tables
-- with five guests, one of them liking a kind of guest, the same two
-- courses, no wine table and no mood boost, its slow music named, so the
-- story hands over from one level to the next. Nothing happens by chance.
--
-- Tuned for a person playing with a mouse, a little harder than level 1.1:
-- one guest more, coming in closer together, with a little less patience
-- and less given back for each thing served (level 1.1 says how patience
-- works).
--
-- Guest types (rows of charImg, scripts/guest_types.lua): 0 red, 1 green,
-- 2 blue, 3 yellow.

-- The level's difficulty in one place (level 1.1 names each number). Times
-- are milliseconds of play.
local tuning = {
  patience = 105000,
  patienceRefill = 25000,
  firstArrival = 2000,
  arrivalGap = 5000,
  waitBeforeGift = 3000,
  waitBeforeCourse = 7000,
  lastCourse = 3,
  passScore = 450,
  expertScore = 750,
}

basicSetting = {
  waitressSpeed1 = 320, waitressSpeed2 = 380, waitressSpeed3 = 440,
  briselSpeed1 = 340, briselSpeed2 = 400, briselSpeed3 = 460,
}

levelSetting = {
  slowMusic = "audio/music/big_band_2.caf",
  fastMusic = "audio/music/big_band_1.caf",
  requestAppearTime = 4000,
  specialAppearTime = 4000,
  totalTime = 180000,
  matchGameDelay = 9999000,
  disasterDelay = 9999000,
  disasterChance = 0,
  cakeTipDelay = 9999000,
  cakeTipChance = 0,
  speakerChance = 0,
  patiencePenaltyTime = 3000,
  musicRequestTime = 4000,
  drinkRequestTime = 4000,
  matchRequestTime = 4000,
  coffeeRequestTime = 4000,
  tissueRequestTime = 4000,
  rowdyRequestTime = 4000,
  maxCoupleHappiness = 500,
  waitressMaxQueue = 6,
  guestRequestTablePercent = 0,
  chair_image = "tables/chair",
}

gameObject = {
  availableTables = {
    { tableID = 1, numChairs = 4, x = 280, y = 330, tableImage = "tables/table_blue",
      markImage = "tables/mark_blue", color = "blue" },
    { tableID = 2, numChairs = 4, x = 540, y = 330, tableImage = "tables/table_red",
      markImage = "tables/mark_red", color = "red" },
  },
  guestList = {
    { type = 0, comment = "likes the blue guests", likes = { 2 } },
    { type = 1, comment = "wants the red table", matchType = 101 },
    { type = 2, comment = "plain" },
    { type = 3, comment = "plain" },
    { type = 0, comment = "plain" },
  },
}

-- Every guest waits as the tuning says, and the goals, the refill and the
-- last course are the tuning's (scripts/level_tuning.lua); the guest types'
-- pictures are those of every designed level.
dofile("scripts/level_tuning.lua")(tuning)
dofile("scripts/guest_types.lua")

numMoodBoosts = 0
useWineTable = 0
useRequestResit = 0
guestRequestTablePercent = { 0, 0, 0, 0, 0 }
