-- The level choice of the venue at the map's anchor: the ten levels as
-- cakes on plates in two rows of five, in the venue's colour, over a panel,
-- with a button back to the map in the bottom band (which the cakes leave
-- to it). Positions are device pixels; the window adds its own margin.
kColorCakeVenue1 = { r = 230, g = 120, b = 140 }
kColorCakeVenue2 = { r = 120, g = 200, b = 120 }
kColorCakeVenue3 = { r = 110, g = 140, b = 230 }
kColorCakeVenue4 = { r = 230, g = 210, b = 90 }
kColorCakeVenue5 = { r = 200, g = 110, b = 220 }
kColorCakeVenue6 = { r = 90, g = 210, b = 210 }
kColorCakeVenue7 = { r = 200, g = 120, b = 60 }
kColorCakeVenue8 = { r = 60, g = 170, b = 100 }
kColorCakeVenue9 = { r = 120, g = 90, b = 200 }
kColorCakeVenue10 = { r = 190, g = 190, b = 60 }
kColorCakeVenue11 = { r = 250, g = 160, b = 40 }
kColorCakeVenue12 = { r = 40, g = 240, b = 160 }
kColorCakeVenue13 = { r = 160, g = 40, b = 240 }
kColorCakeVenue14 = { r = 150, g = 150, b = 150 }
kColorCakeVenue15 = { r = 250, g = 190, b = 200 }
kPositionCake = {
  { x = 100, y = 150 }, { x = 300, y = 150 }, { x = 500, y = 150 }, { x = 700, y = 150 }, { x = 900, y = 150 },
  { x = 100, y = 330 }, { x = 300, y = 330 }, { x = 500, y = 330 }, { x = 700, y = 330 }, { x = 900, y = 330 },
}

-- The device's numbers are its portrait ones: the screen lies across, and
-- the choice, its backdrop and its button band are laid out across it.
local screenWidth = kDeviceScreenWidth or 1136
local screenHeight = kDeviceScreenHeight or 640
if screenWidth < screenHeight then screenWidth, screenHeight = screenHeight, screenWidth end

-- Each cake carries its level's number on the plaque over its middle: the
-- choice stands level i's cake at kPositionCake[i] moved by its margin of
-- 81 and 51 design units, and the number's window is centred there, drawn
-- over the cakes. White with a dark outline, it reads on an open cake's
-- cream plaque and on the darkened plaque of a level not yet reached.
local unit = kDeviceScale or 1
local function Units(n)
  local pixels = n * unit + 0.5
  return pixels - pixels % 1
end
local numberWidth, numberHeight = 44, 28

local dialog = {
  name = "LevelSelectionDialog",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  ChooseWedding { name = "levels", x = 0, y = 0, w = screenWidth, h = screenHeight },
  Button { name = "back", x = 20, y = screenHeight - 90,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() PopModal("LevelSelectionDialog") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
for level, at in ipairs(kPositionCake) do
  table.insert(dialog, Text { name = "number" .. level,
    x = at.x + Units(81) - numberWidth / 2, y = at.y + Units(51) - numberHeight / 2,
    w = numberWidth, h = numberHeight,
    label = '#<outline color="3C2814" size="2">' .. level .. '</outline>',
    font = { "__DEFAULT", 22, Color(255, 255, 255) } })
end
MakeDialog(dialog)
