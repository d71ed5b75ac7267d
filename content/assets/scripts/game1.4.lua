-- The tutorial level, venue 1 level 4, written by tools/make-sample-level.py:
-- the first sample level's floor and guests, three guests more and the cake
-- as a third course, with the tutorial of scripts/tutorial1.4.lua, which
-- pauses the game and lets it go step by step.

dofile("scripts/game1.1.lua")

table.insert(gameObject.guestList, { type = 1, comment = "plain" })
table.insert(gameObject.guestList, { type = 2, comment = "plain" })
table.insert(gameObject.guestList, { type = 0, comment = "plain" })

-- Once the tutorial lets go, a little harder than level 1.3.
local tuning = {
  patience = 95000,
  patienceRefill = 22000,
  firstArrival = 2000,
  arrivalGap = 4000,
  waitBeforeGift = 2500,
  waitBeforeCourse = 6500,
  lastCourse = 4,
  passScore = 630,
  expertScore = 1200,
}
dofile("scripts/level_tuning.lua")(tuning)

dofile("scripts/tutorial1.4.lua")
