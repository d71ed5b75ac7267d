-- The crasher level, venue 1 level 5, written by tools/make-sample-level.py:
-- the second sample level's floor and guests with two wedding crashers in
-- the line (guest types 19 and 20), one in the middle and one at its end.
-- A crasher asks for a seat like a guest, costs points while it waits or
-- sits, and is thrown out by dragging it onto the exit sign at the top
-- right.

dofile("scripts/game1.2.lua")

local function Crasher(type)
  return {
    type = type, comment = "a wedding crasher", tolerance = 30000,
    waitBeforeSit = 500, waitBeforeGift = 500, waitBeforeAppetizer = 800,
    waitBeforeDinner = 800, waitBeforeCake = 800,
    percentRequestMusic = 0, percentRequestDrink = 0, percentRequestResit = 0,
    percentRequestCoffee = 0, percentRequestTissue = 0, percentRequestRowdy = 0,
  }
end
table.insert(gameObject.guestList, 3, Crasher(19))
table.insert(gameObject.guestList, Crasher(20))

-- The rows of the guest types between (4 to 18) stay empty and their
-- highlights repeat the first type's: no guest of them comes to this
-- level, and the lists are read up to their first gap.
for row = #charImg + 1, 19 do charImg[row] = {} end
for row = #guestHighlightImages + 1, 19 do guestHighlightImages[row] = guestHighlightImages[1] end
for type = 19, 20 do
  local name = "characters/guests/type" .. type
  local row = {}
  for i = 1, 9 do row[i] = name end
  charImg[type + 1] = row
  guestHighlightImages[type + 1] = name .. "_highlight"
end
