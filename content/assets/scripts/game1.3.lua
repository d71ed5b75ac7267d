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
-- Guest types (rows of charImg): 0 red, 1 green, 2 blue, 3 yellow, each a
-- two-frame animation made by tools/make-sample-level.py.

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
  passScore = 500,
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
  patienceBonusTime = tuning.patienceRefill,
  patiencePenaltyTime = 3000,
  musicRequestTime = 4000,
  drinkRequestTime = 4000,
  matchRequestTime = 4000,
  coffeeRequestTime = 4000,
  tissueRequestTime = 4000,
  rowdyRequestTime = 4000,
  lastRequest = tuning.lastCourse,
  highScore = tuning.expertScore,
  passScore = tuning.passScore,
  -- The couple's patience: each point lost costs them one, and at none the
  -- bride fumes until the planner calms her. 100 a guest, as level 1.2's
  -- five guests have 500.
  maxCoupleHappiness = 700,
  waitressMaxQueue = 6,
  guestRequestTablePercent = -1,
  blaster = 1,
  chair_image = "tables/chair",
}

-- Every guest waits as the tuning says; the n-th in the list comes forward
-- `arrivalGap` after the one before.
local arrivals = 0
local function Guest(t)
  t.tolerance = tuning.patience
  t.waitBeforeSit = tuning.firstArrival + arrivals * tuning.arrivalGap
  arrivals = arrivals + 1
  t.waitBeforeGift = tuning.waitBeforeGift
  t.waitBeforeAppetizer = tuning.waitBeforeCourse
  t.waitBeforeDinner = tuning.waitBeforeCourse
  t.waitBeforeCake = tuning.waitBeforeCourse
  t.percentRequestMusic = 0
  t.percentRequestDrink = 0
  t.percentRequestResit = 0
  t.percentRequestCoffee = 0
  t.percentRequestTissue = 0
  t.percentRequestRowdy = 0
  return t
end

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
    Guest { type = 0, comment = "likes the green guests", likes = { 1 } },
    Guest { type = 1, comment = "plain" },
    Guest { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    Guest { type = 3, comment = "wants the blue table", matchType = 100 },
    Guest { type = 1, comment = "plain" },
    Guest { type = 2, comment = "plain" },
    Guest { type = 0, comment = "wants the small table", matchType = 102 },
  },
}

-- A row of charImg is the guest's picture, then its animation states
-- (standing, impatient, eating, not seated, happy, idle, angry and the
-- special state): here every state is the type's one animation.
local function CharRow(name)
  local row = {}
  for i = 1, 9 do row[i] = name end
  return row
end
charImg = {
  CharRow("characters/guests/type0"),
  CharRow("characters/guests/type1"),
  CharRow("characters/guests/type2"),
  CharRow("characters/guests/type3"),
}
charImgFrameNum = { 2, 2, 2, 2 }
charImgClickArea = {
  { 0, 0, 56, 104 }, { 0, 0, 56, 104 }, { 0, 0, 56, 104 }, { 0, 0, 56, 104 },
}
guestHighlightImages = {
  "characters/guests/type0_highlight", "characters/guests/type1_highlight",
  "characters/guests/type2_highlight", "characters/guests/type3_highlight",
}
headIcon = { "ui/headicon_0", "ui/headicon_1", "ui/headicon_2", "ui/headicon_3" }

numMoodBoosts = 2
useWineTable = 1
useRequestResit = 0
guestRequestTablePercent = { 0, 0, 0, 0, 0 }
