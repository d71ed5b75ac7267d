-- The guest types' pictures, written by tools/make-sample-level.py with
-- the pictures: types 0 red, 1 green, 2 blue, 3 yellow,
-- each a two-frame animation. Every designed level's file runs this for
-- its character tables.
--
-- A row of charImg is the guest's still picture (a file name: its
-- extension is cut off where the game shows it), then its animation
-- states (standing, impatient, eating, not seated, happy, idle, angry
-- and the special state): here every state is the type's one animation.
local function CharRow(name)
  local row = { name .. "_still.png" }
  for i = 2, 9 do row[i] = name end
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
  { 0, 0, 56, 104 },
  { 0, 0, 56, 104 },
  { 0, 0, 56, 104 },
  { 0, 0, 56, 104 },
}
guestHighlightImages = {
  "characters/guests/type0_highlight",
  "characters/guests/type1_highlight",
  "characters/guests/type2_highlight",
  "characters/guests/type3_highlight",
}
headIcon = { "ui/headicon_0", "ui/headicon_1", "ui/headicon_2", "ui/headicon_3" }
