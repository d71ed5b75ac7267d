-- Level 13.7, written by tools/make-sample-level.py from its table
-- of the levels past the designed ones (DERIVED_CURVE, DERIVED_VENUES):
-- 11 guests at 3 tables, patience 124792 ms.
--
-- Guest types (rows of charImg): 0 red, 1 green, 2 blue, 3 yellow, each a
-- two-frame animation made by tools/make-sample-level.py.

basicSetting = {
  waitressSpeed1 = 320, waitressSpeed2 = 380, waitressSpeed3 = 440,
  briselSpeed1 = 340, briselSpeed2 = 400, briselSpeed3 = 460,
}

levelSetting = {
  slowMusic = "audio/music/big_band_2.caf",
  fastMusic = "audio/music/big_band_1.caf",
  requestAppearTime = 3160,
  specialAppearTime = 3160,
  totalTime = 180000,
  matchGameDelay = 9999000,
  disasterDelay = 9999000,
  disasterChance = 0,
  cakeTipDelay = 9999000,
  cakeTipChance = 0,
  speakerChance = 0,
  patienceBonusTime = 35799,
  patiencePenaltyTime = 3000,
  musicRequestTime = 19118,
  drinkRequestTime = 19118,
  matchRequestTime = 19118,
  coffeeRequestTime = 19118,
  tissueRequestTime = 19118,
  rowdyRequestTime = 19118,
  lastRequest = 4,
  highScore = 1419,
  passScore = 990,
  maxCoupleHappiness = 500,
  waitressMaxQueue = 6,
  guestRequestTablePercent = 0,
  blaster = 1,
  chair_image = "tables/chair",
}

-- Every guest's patience, waits and requests; the guests step into the
-- line one after another.
local arrival = 0
local function Guest(t)
  t.tolerance = 124792
  t.waitBeforeSit = 1000 + arrival
  arrival = arrival + 3479
  t.waitBeforeGift = 3160
  t.waitBeforeAppetizer = 3160
  t.waitBeforeDinner = 3160
  t.waitBeforeCake = 3160
  t.percentRequestMusic = 16
  t.percentRequestDrink = 18
  t.percentRequestResit = 0
  t.percentRequestCoffee = 0
  t.percentRequestTissue = 0
  t.percentRequestRowdy = 0
  return t
end

gameObject = {
  availableTables = {
    { tableID = 1, numChairs = 4, x = 300, y = 330, tableImage = "tables/table_blue",
      markImage = "tables/mark_blue", color = "blue" },
    { tableID = 2, numChairs = 4, x = 560, y = 330, tableImage = "tables/table_red",
      markImage = "tables/mark_red", color = "red" },
    { tableID = 3, numChairs = 4, x = 430, y = 520, tableImage = "tables/table_green",
      markImage = "tables/mark_green", color = "green" },
  },
  guestList = {
    Guest { type = 3, comment = "plain" },
    Guest { type = 0, comment = "wants table 1", matchType = 100 },
    Guest { type = 1, comment = "likes the blue guests", likes = { 2 } },
    Guest { type = 2, comment = "plain" },
    Guest { type = 3, comment = "wants table 2", matchType = 101 },
    Guest { type = 0, comment = "likes the green guests", likes = { 1 } },
    Guest { type = 1, comment = "plain" },
    Guest { type = 2, comment = "wants table 3", matchType = 102 },
    Guest { type = 3, comment = "likes the red guests", likes = { 0 } },
    Guest { type = 0, comment = "dislikes the blue guests", dislikes = { 2 } },
    Guest { type = 1, comment = "plain" },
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

numMoodBoosts = 3
useWineTable = 1
useRequestResit = 0
guestRequestTablePercent = { 0, 0, 0, 0, 0 }
