-- The crasher level, venue 1 level 5, written by tools/make-sample-level.py:
-- the second sample level's floor and guests with two wedding crashers in
-- the line (guest types 19 and 20), one in the middle and one at its end,
-- two guests more and the cake as a third course. A crasher asks for a seat like a guest,
-- costs points while it waits or sits, and is thrown out by dragging it
-- onto the exit sign at the top right.

dofile("scripts/game1.2.lua")

local function Crasher(type)
  return {
    type = type, comment = "a wedding crasher",
    percentRequestMusic = 0, percentRequestDrink = 0, percentRequestResit = 0,
    percentRequestCoffee = 0, percentRequestTissue = 0, percentRequestRowdy = 0,
  }
end
table.insert(gameObject.guestList, { type = 2, comment = "plain" })
table.insert(gameObject.guestList, { type = 1, comment = "plain" })
table.insert(gameObject.guestList, 3, Crasher(19))
table.insert(gameObject.guestList, Crasher(20))

-- A little harder than the tutorial's wedding: the crashers to throw out
-- besides the guests, who have less patience.
local tuning = {
  patience = 90000,
  patienceRefill = 20000,
  firstArrival = 2000,
  arrivalGap = 4000,
  waitBeforeGift = 2500,
  waitBeforeCourse = 6000,
  lastCourse = 4,
  passScore = 630,
  expertScore = 1200,
}
dofile("scripts/level_tuning.lua")(tuning)

-- The crashers' rows of the character tables.
dofile("scripts/crasher_types.lua")
