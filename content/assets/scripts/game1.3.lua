-- The third sample level, venue 1 level 3: level 1's tables with a third
-- table of two chairs, seven guests (one more than the line holds, so the
-- last waits for a place), three courses (the cake too), the confetti
-- blaster and its meter, two mood boosts, and the table-request chance
-- taken from the venue's entry. Nothing else happens by chance.
--
-- Tuned for a person playing with a mouse, a little harder than level 1.2:
-- more guests, the cake as a third course, guests coming in closer
-- together with less patience (level 1.1 says how patience works).
--
-- Guest types (rows of charImg, scripts/guest_types.lua): 0 red, 1 green,
-- 2 blue, 3 yellow.

-- The level's difficulty in one place (level 1.1 names each number). Times
-- are milliseconds of play.
local tuning = {
  patience = 100000,
  patienceRefill = 25000,
  firstArrival = 2000,
  arrivalGap = 4500,
  waitBeforeGift = 2500,
  waitBeforeCourse = 7000,
  lastCourse = 4,
  passScore = 630,
  expertScore = 1200,
}

basicSetting = {
  waitressSpeed1 = 320, waitressSpeed2 = 380, waitressSpeed3 = 440,
  briselSpeed1 = 340, briselSpeed2 = 400, briselSpeed3 = 460,
}

levelSetting = {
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
  -- The couple's patience: each point lost costs them one, and at none the
  -- bride fumes until the planner calms her. 100 a guest, as level 1.2's
  -- five guests have 500.
  maxCoupleHappiness = 700,
  waitressMaxQueue = 6,
  guestRequestTablePercent = -1,
  blaster = 1,
  chair_image = "tables/chair",
}

gameObject = {
  availableTables = {
    { tableID = 1, numChairs = 4, x = 280, y = 330, tableImage = "tables/table_blue",
      markImage = "tables/mark_blue", color = "blue" },
    { tableID = 2, numChairs = 4, x = 540, y = 330, tableImage = "tables/table_red",
      markImage = "tables/mark_red", color = "red" },
    { tableID = 3, numChairs = 2, x = 430, y = 520, tableImage = "tables/table_blue_2",
      markImage = "tables/mark_blue", color = "Blue" },
  },
  guestList = {
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain" },
    { type = 2, comment = "plain" },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 1, comment = "plain" },
    { type = 2, comment = "plain" },
    { type = 0, comment = "wants the small table", matchType = 102 },
  },
}

-- Every guest waits as the tuning says, and the goals, the refill and the
-- last course are the tuning's (scripts/level_tuning.lua); the guest types'
-- pictures are those of every designed level.
dofile("scripts/level_tuning.lua")(tuning)
dofile("scripts/guest_types.lua")

numMoodBoosts = 2
useWineTable = 1
useRequestResit = 0
guestRequestTablePercent = { 0, 0, 0, 0, 0 }
