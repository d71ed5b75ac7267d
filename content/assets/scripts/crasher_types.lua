-- The wedding crashers' pictures (guest types 19 and 20), written
-- by tools/make-sample-level.py with the pictures: a level with crashers
-- runs this after scripts/guest_types.lua. The rows of the types between
-- stay empty and their highlights repeat the first type's: no guest of
-- them comes to the level, and the lists are read up to their first gap.
for row = #charImg + 1, 19 do charImg[row] = {} end
for row = #guestHighlightImages + 1, 19 do
  guestHighlightImages[row] = guestHighlightImages[1]
end
for type = 19, 20 do
  local name = "characters/guests/type" .. type
  local row = { name .. "_still.png" }
  for i = 2, 9 do row[i] = name end
  charImg[type + 1] = row
  guestHighlightImages[type + 1] = name .. "_highlight"
end
