-- The man who comes alone to the later weddings (guest type 9), written
-- by tools/make-sample-level.py with his pictures: a level with the love
-- match runs this after scripts/guest_types.lua. The rows of the types
-- between stay empty and their highlights repeat the first type's: no
-- guest of them comes, and the lists are read up to their first gap.
for row = #charImg + 1, 9 do charImg[row] = {} end
for row = #guestHighlightImages + 1, 9 do
  guestHighlightImages[row] = guestHighlightImages[1]
end
local name = "characters/guests/type9"
local row = { name .. "_still.png" }
for i = 2, 9 do row[i] = name end
charImg[10] = row
guestHighlightImages[10] = name .. "_highlight"
