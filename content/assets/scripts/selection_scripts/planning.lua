-- The planning screen of every level, written by tools/make-sample-level.py
-- and run by each level's own planning script, which names the right
-- picture of each row first (gPlanningRight, 0 to 2 a row): three rows of
-- three pictures (an appetizer, a cake and flowers), one picked per row by
-- a tap; OK places the order, the rows are scored with hearts, the heroine
-- gives her verdict and Continue starts the level.
-- The screen is put in place of the invitation (SwapToModal), on a modal of
-- no size: the backdrop gives it the screen's size. Positions are device
-- pixels of the 1136 x 640 screen the sample content is laid out for.
-- The device's numbers are its portrait ones: the screen lies across.
local screenWidth, screenHeight = kDeviceScreenWidth or 1136, kDeviceScreenHeight or 640
if screenWidth < screenHeight then screenWidth, screenHeight = screenHeight, screenWidth end

-- Each row's type and its pictures: the button's, the game's, the icon,
-- the serving, the tipped cake, and the caption.
local kRows = {
  { type = 0, entries = {
    { "ui/wedding_planning/appetizer_cheese", "food/food_cheese", "food/icon_cheese", "food/serving_cheese", "", "pickCheese" },
    { "ui/wedding_planning/appetizer_chicken", "food/food_chicken", "food/icon_chicken", "food/serving_chicken", "", "pickChicken" },
    { "ui/wedding_planning/appetizer_cake", "food/food_cakebites", "food/icon_cakebites", "food/serving_cakebites", "", "pickCakeBites" },
  } },
  { type = 2, entries = {
    { "ui/wedding_planning/cake_whitetower", "food/food_cakewhite", "food/icon_cake", "food/serving_cakewhite", "problems/cake/table_tipped", "pickWhiteCake" },
    { "ui/wedding_planning/cake_pinktower", "food/food_cakepink", "food/icon_cakepink", "food/serving_cakepink", "problems/cake/table_tipped", "pickPinkCake" },
    { "ui/wedding_planning/cake_chocotower", "food/food_cakechoco", "food/icon_cakechoco", "food/serving_cakechoco", "problems/cake/table_tipped", "pickChocolateCake" },
  } },
  { type = 3, entries = {
    { "ui/wedding_planning/button_lilies", "ui/wedding_planning/flowers_lillies", "", "", "", "pickLilies" },
    { "ui/wedding_planning/button_roses", "ui/wedding_planning/flowers_rosetower", "", "", "", "pickRoses" },
    { "ui/wedding_planning/button_tulips", "ui/wedding_planning/flowers_tulips", "", "", "", "pickTulips" },
  } },
}
g_preWeddingSelection = {}
for r, row in ipairs(kRows) do
  for e, pick in ipairs(row.entries) do
    table.insert(g_preWeddingSelection, {
      flavorText = pick[6], isValid = gPlanningRight ~= nil and gPlanningRight[r] == e - 1,
      entry = { buttonImage = pick[1], type = row.type, gameImage = pick[2], thoughtBubbleImage = pick[3],
                servingImage = pick[4], tippedImage = pick[5] } })
  end
end

local children = {
  name = "selectionDialog", x = 0, y = 0, w = screenWidth, h = screenHeight,
}
-- A tap picks the pick whose picture's window holds it, so a pick's
-- caption lies within its picture. An appetizer's or a flower's picture is
-- as large as its 150 x 150 tile and lies over it, its drawing at the top
-- and its caption below: a tap anywhere on the tile picks it. A cake's
-- picture is also the cake the level stands on its cake table by the
-- picture's bottom centre, so it ends at the cake's foot: 150 x 110, the
-- cake in its lower 80 and nothing above. It lies 20 down the tile, its
-- caption over its empty top and the cake below: a tap on the cake or on
-- its caption picks it, one on the tile's top or bottom 20 nothing. The
-- screen moves a cake's picture 20 right of where it is laid, so a cake's
-- lies 20 left of the tile's edge.
for r = 0, 2 do
  local cake = kRows[r + 1].type == 2
  -- Down the tile: the picture's top, the caption's, the heart's.
  local pictureY, captionY, heartY = 0, 112, 4
  if cake then pictureY, captionY, heartY = 20, 20, 57 end
  for e = 0, 2 do
    table.insert(children, Bitmap {
      name = string.format("button%d%d", r, e), x = 40 + e * 170, y = 20 + r * 205,
      image = "ui/wedding_planning/button_frame",
      Bitmap { name = string.format("buttonPlate%d%d", r, e), x = 15, y = 78,
               image = "ui/wedding_planning/button_plate" },
      Bitmap { name = string.format("buttonImage%d%d", r, e), x = cake and -20 or 0, y = pictureY,
               image = "ui/wedding_planning/button_empty" },
      Bitmap { name = string.format("buttonSelected%d%d", r, e), x = 0, y = 142,
               image = "ui/wedding_planning/button_selected" },
      Bitmap { name = string.format("buttonRollover%d%d", r, e), x = 0, y = 0,
               image = "ui/wedding_planning/button_rollover" },
      Text { name = string.format("buttonLabel%d%d", r, e), x = 0, y = captionY, w = 150, h = 30, label = "",
             font = { "__DEFAULT", 20, Color(60, 40, 20) } } })
  end
  -- The heart of the row, moved onto the picked button as it is scored:
  -- its place is in the button's coordinates, at the picture's top right,
  -- below a cake's caption rather than over it. Its points stand across
  -- the heart's widest part, below the notch between its lobes.
  table.insert(children, Bitmap {
    name = string.format("resultImage%d", r), x = 100, y = heartY, image = "ui/wedding_planning/scoringheart_dim",
    Text { name = "bonusText", x = 0, y = 13, w = 48, h = 20, label = "",
           font = { "__DEFAULT", 16, Color(255, 255, 255) } } })
end
-- What to do, beside the rows: between the heroine's bubble above and the
-- buttons below, right of where she stands once she has slid in.
table.insert(children, Text { name = "heading", x = 870, y = 220, w = 250, h = 200, label = "planning_heading",
                              font = { "__DEFAULT", 26, Color(140, 40, 80) } })
table.insert(children, Bitmap { name = "brisel_bubble", x = 790, y = 60, image = "ui/wedding_planning/bubble" })
table.insert(children, Text { name = "brisel_speech", x = 800, y = 70, w = 280, h = 120, label = "",
                              font = { "__DEFAULT", 24, Color(60, 40, 60) } })
table.insert(children, SlidingBriselWindow { name = "slidingBrisel", x = 0, y = 0, w = screenWidth,
                                             h = screenHeight })
-- OK scores the picks: what to do is done, and the heading goes with it.
table.insert(children, Button { name = "chooseok", x = 840, y = 440,
  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
  command = function()
    PlaceOrder()
    SetWindowVisible("heading", false)
  end,
  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
         font = { "__DEFAULT", 28, Color(255, 255, 255) } } })
table.insert(children, Button { name = "choosecontinue", x = 840, y = 440,
  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
  command = function() OnContinueSelection() end,
  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "continue",
         font = { "__DEFAULT", 28, Color(255, 255, 255) } } })
table.insert(children, Button { name = "back", x = 840, y = 540,
  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
  command = function() SwapToModal("scripts/invitation.lua") end,
  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "planningBack",
         font = { "__DEFAULT", 28, Color(255, 255, 255) } } })

MakeDialog {
  name = "selection",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  SelectionDialog(children),
}
