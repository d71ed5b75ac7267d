-- The endless reception of venue 1 (the arcade), written by
-- tools/make-sample-level.py: level 1.3's floor (two tables of four
-- chairs, one of two, the wine table and two mood boosts; no confetti
-- blaster, which the reception's note does not teach) with 150 guests who come in ever closer together (from 7 s
-- apart down to 2 s), two courses each, and guests who stand up now and
-- then to be seated elsewhere. It is an arcade level (mode "endless"): it
-- never winds down however many guests are done; it ends when the bride has
-- fumed six seconds in all, and its score goes to the arcade's table. Its
-- note is arcadeNoteText1.

dofile("scripts/game1.3.lua")

local tuning = {
  patience = 50000,         -- a guest's patience, full at the start
  patienceRefill = 25000,   -- given back for each course or gift served
  firstArrival = 2000,      -- the first guest comes forward after this
  arrivalGap = 7000,        -- the second this much later,
  gapStep = 150,            -- each next gap this much shorter,
  shortestGap = 2000,       -- down to this
  waitBeforeGift = 2500,    -- seated, the guest holds out its gift after this
  waitBeforeCourse = 6000,  -- the rest before each course is wanted
  lastCourse = 3,           -- 2 appetizer, 3 dinner, 4 cake
  passScore = 1500,         -- marked on the way, without a notice
  expertScore = 3000,
}

levelSetting.mode = "endless"
levelSetting.blaster = 0
levelSetting.totalTime = 600000
-- Eight penalties of guests whose patience ran out make the bride fume;
-- the planner calms her and brings her patience back.
levelSetting.maxCoupleHappiness = 400
levelSetting.guestRequestTablePercent = 0
useRequestResit = 1

-- The guests are level 1.3's, in their order again and again, its third
-- one not sitting next to a red guest (the story's later weddings have
-- such guests); a guest without a wish of its own stands up now and then
-- to be seated elsewhere (per cent of its wishes). Every 10th
-- figure in the line is a wedding crasher, to be thrown out at the exit sign.
local kinds = gameObject.guestList
kinds[3] = { type = 2, comment = "won't sit next to the red guests", matchType = 20 }
gameObject.guestList = {}
for i = 1, 150 do
  local kind = kinds[(i - 1) % #kinds + 1]
  local guest = { type = kind.type, comment = kind.comment, likes = kind.likes, matchType = kind.matchType }
  if i % 10 == 0 then
    guest = { type = 19 + (i / 10) % 2, comment = "a wedding crasher" }
  elseif not (kind.likes or kind.matchType) then
    guest.percentRequestResit = 10
  end
  gameObject.guestList[i] = guest
end
dofile("scripts/crasher_types.lua")
dofile("scripts/level_tuning.lua")(tuning)

-- Guests keep coming: each a little sooner after the one before, down to
-- the shortest gap.
local arrival, gap = tuning.firstArrival, tuning.arrivalGap
for _, guest in ipairs(gameObject.guestList) do
  guest.waitBeforeSit = arrival
  arrival = arrival + gap
  gap = gap - tuning.gapStep
  if gap < tuning.shortestGap then gap = tuning.shortestGap end
end
