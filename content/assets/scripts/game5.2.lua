-- Level 5.2, written by tools/make-sample-level.py from its table
-- of the levels past the designed ones (DERIVED_CURVE, DERIVED_VENUES):
-- 8 guests at 2 tables, patience 142500 ms.
--
-- Guest types (rows of charImg): 0 red, 1 green, 2 blue, 3 yellow, each a
-- two-frame animation made by tools/make-sample-level.py.

basicSetting = {
  waitressSpeed1 = 320, waitressSpeed2 = 380, waitressSpeed3 = 440,
  briselSpeed1 = 340, briselSpeed2 = 400, briselSpeed3 = 460,
}

levelSetting = {
  slowMusic = "audio/music/big_band_1.caf",
  fastMusic = "audio/music/big_band_1.caf",
  requestAppearTime = 3750,
  specialAppearTime = 3750,
  totalTime = 180000,
  matchGameDelay = 9999000,
  disasterDelay = 9999000,
  disasterChance = 0,
  cakeTipDelay = 9999000,
  cakeTipChance = 0,
  speakerChance = 0,
  patienceBonusTime = 38750,
  patiencePenaltyTime = 3000,
  musicRequestTime = 23250,
  drinkRequestTime = 23250,
  matchRequestTime = 23250,
  coffeeRequestTime = 23250,
  tissueRequestTime = 23250,
  rowdyRequestTime = 23250,
  lastRequest = 4,
  highScore = 872,
  passScore = 584,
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
  t.tolerance = 142500
  t.waitBeforeSit = 1000 + arrival
  arrival = arrival + 5250
  t.waitBeforeGift = 3750
  t.waitBeforeAppetizer = 3750
  t.waitBeforeDinner = 3750
  t.waitBeforeCake = 3750
  t.percentRequestMusic = 12
  t.percentRequestDrink = 12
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
  },
  guestList = {
    Guest { type = 2, comment = "likes the yellow guests", likes = { 3 } },
    Guest { type = 3, comment = "plain" },
    Guest { type = 0, comment = "plain" },
    Guest { type = 1, comment = "likes the blue guests", likes = { 2 } },
    Guest { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    Guest { type = 3, comment = "plain" },
    Guest { type = 0, comment = "likes the green guests", likes = { 1 } },
    Guest { type = 1, comment = "dislikes the yellow guests", dislikes = { 3 } },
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
