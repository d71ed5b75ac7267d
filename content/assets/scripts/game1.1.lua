-- The sample level, venue 1 level 1: a gentle first wedding. Two guest
-- tables of four chairs (one blue, one red), four guests of four types who
-- come in one at a time, two courses (the appetizer and dinner), the wine
-- table and one champagne mood boost. Nothing happens by chance: no random
-- requests, no disaster, no tipping cake, no speaker trouble.
--
-- Tuned for a person playing with a mouse: one server walking to every gift
-- and every course has time to spare. A guest's patience runs only while it
-- waits (in the line, for its gift to be fetched, for a course); a course
-- served gives some back; at none left the guest costs 50 points every
-- 8 seconds. The guests also rest between their wishes (the waits below),
-- so that wishes come one after another rather than all at once.
--
-- Guest types (rows of charImg, scripts/guest_types.lua): 0 red, 1 green,
-- 2 blue, 3 yellow.

-- The level's difficulty in one place; levels 1.2 to 1.5 raise it step by
-- step. Times are milliseconds of play. The goal asks more than a planning
-- with every pick right gives (100 points a row, 300), so that it is
-- reached in play and not at the start; it is 90 points a guest, which no
-- later level asks less of.
local tuning = {
  patience = 120000,        -- a guest's patience, full at the start
  patienceRefill = 30000,   -- given back for each course or gift served
  firstArrival = 2000,      -- the first guest comes forward after this
  arrivalGap = 6000,        -- and each next one this much later
  waitBeforeGift = 3000,    -- seated, the guest holds out its gift after this
  waitBeforeCourse = 8000,  -- the rest before each course is wanted
  lastCourse = 3,           -- 2 appetizer, 3 dinner, 4 cake
  passScore = 360,          -- the goal
  expertScore = 700,        -- the expert goal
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
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain" },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 2, comment = "plain" },
  },
}

-- Every guest waits as the tuning says, and the goals, the refill and the
-- last course are the tuning's (scripts/level_tuning.lua); the guest types'
-- pictures are those of every designed level.
dofile("scripts/level_tuning.lua")(tuning)
dofile("scripts/guest_types.lua")

numMoodBoosts = 1
useWineTable = 1
useRequestResit = 0
guestRequestTablePercent = { 0, 0, 0, 0, 0 }
