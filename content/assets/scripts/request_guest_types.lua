-- The guest types with a problem only the planner fixes, written by
-- tools/make-sample-level.py with their pictures: 15 the coffee guest, 16 the tissue guest, 6 the rowdy guest.
-- A row of charImg is the type's still picture, its seven plain states
-- (its one animation) and its special state, which shows the problem. The
-- rows of the types between stay empty and their highlights repeat the
-- first type's: no guest of them comes, and the lists are read up to their
-- first gap.
local kTypes = { 15, 16, 6 }
local last = 0
for _, type in ipairs(kTypes) do if type > last then last = type end end
for row = #charImg + 1, last + 1 do charImg[row] = {} end
for row = #guestHighlightImages + 1, last + 1 do guestHighlightImages[row] = guestHighlightImages[1] end
for _, type in ipairs(kTypes) do
  local name = "characters/guests/type" .. type
  local row = { name .. "_still.png" }
  for i = 2, 9 - 1 do row[i] = name end
  row[9] = name .. "_special"
  charImg[type + 1] = row
  guestHighlightImages[type + 1] = name .. "_highlight"
end
