-- The endless reception of venue 1 (the arcade), written by
-- tools/make-sample-level.py: level 1.3's floor (two tables of four
-- chairs, one of two), 48 guests who come in ever closer together
-- (from 7 s apart down to 2.5 s), two courses each, guests who stand up
-- now and then to be seated elsewhere, two mood boosts and the wine table.
-- It is an arcade level (mode "endless"): it never winds down however many
-- guests are done; it ends when the bride has fumed six seconds in all,
-- and its score goes to the arcade's table. Its note is arcadeNoteText1.

local tuning = {
  patience = 50000,         -- a guest's patience, full at the start
  patienceRefill = 25000,   -- given back for each course or gift served
  firstArrival = 2000,      -- the first guest comes forward after this
  arrivalGap = 7000,        -- the second this much later,
  gapStep = 150,            -- each next gap this much shorter,
  shortestGap = 2500,       -- down to this
  waitBeforeGift = 2500,    -- seated, the guest holds out its gift after this
  waitBeforeCourse = 6000,  -- the rest before each course is wanted
  lastCourse = 3,           -- 2 appetizer, 3 dinner, 4 cake
  passScore = 1500,         -- marked on the way, without a notice
  expertScore = 3000,
}

basicSetting = {
  waitressSpeed1 = 320, waitressSpeed2 = 380, waitressSpeed3 = 440,
  briselSpeed1 = 340, briselSpeed2 = 400, briselSpeed3 = 460,
}

levelSetting = {
  mode = "endless",
  requestAppearTime = 4000,
  specialAppearTime = 4000,
  totalTime = 600000,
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
  -- Eight penalties of guests whose patience ran out make the bride fume;
  -- the planner calms her and brings her patience back.
  maxCoupleHappiness = 400,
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
    { tableID = 3, numChairs = 2, x = 430, y = 520, tableImage = "tables/table_blue_2",
      markImage = "tables/mark_blue", color = "Blue" },
  },
  guestList = {
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "wants the small table", matchType = 102 },
    { type = 3, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "wants the small table", matchType = 102 },
    { type = 3, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "wants the small table", matchType = 102 },
    { type = 3, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "wants the small table", matchType = 102 },
    { type = 3, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "wants the small table", matchType = 102 },
    { type = 3, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "likes the green guests", likes = { 1 } },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "dislikes the red guests", dislikes = { 0 } },
    { type = 3, comment = "wants the blue table", matchType = 100 },
    { type = 1, comment = "plain", percentRequestResit = 10 },
    { type = 2, comment = "plain", percentRequestResit = 10 },
    { type = 0, comment = "wants the small table", matchType = 102 },
    { type = 3, comment = "plain", percentRequestResit = 10 },
  },
}

dofile("scripts/level_tuning.lua")(tuning)
dofile("scripts/guest_types.lua")

-- Guests keep coming: each a little sooner after the one before, down to
-- the shortest gap.
local arrival, gap = tuning.firstArrival, tuning.arrivalGap
for _, guest in ipairs(gameObject.guestList) do
  guest.waitBeforeSit = arrival
  arrival = arrival + gap
  gap = gap - tuning.gapStep
  if gap < tuning.shortestGap then gap = tuning.shortestGap end
end

numMoodBoosts = 2
useWineTable = 1
useRequestResit = 1
guestRequestTablePercent = { 0, 0, 0, 0, 0 }
