-- The venue map: the fifteen venues as a strip of cakes the player drags,
-- over the backdrop, with the two progress counts and their captions. The
-- strip's layout is in device pixels: the anchor (the venue a tap enters
-- stands there) at the middle of the screen, the cakes a little above the
-- middle and 260 pixels apart, so that the name banners (230 wide) stand
-- clear of each other and the heroine's portrait at the top left stays
-- clear of the neighbour on the left and above every banner.
-- The device's numbers are its portrait ones: the screen lies across.
local screenWidth = kDeviceScreenWidth or 1136
local screenHeight = kDeviceScreenHeight or 640
if screenWidth < screenHeight then screenWidth, screenHeight = screenHeight, screenWidth end
kMetamapSlotCakeX = screenWidth / 2 - (screenWidth / 2) % 1
kMetamapSlotCakeY = screenHeight * 0.42 - (screenHeight * 0.42) % 1
kMetamapSpaceCakes = 260

-- The counts stand in the top band, which takes no touches: the venue's
-- levels whose expert goal was reached on the left, the venues opened on
-- the right, each under the caption that says what it counts. The way back
-- to the main menu stands in the bottom band, which takes no touches
-- either, at the left as the high scores' is.
local countWidth = 300
MakeDialog {
  name = "metamap_window",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "metamapslide/background" },
  MetaMap { name = "map", x = 0, y = 0, w = screenWidth, h = screenHeight,
    Text { name = "txtLevelsCaption", x = 20, y = 4, w = countWidth, h = 30, label = "metamap_levels_caption",
           font = { "__DEFAULT", 22, Color(60, 40, 90) } },
    Text { name = "txtLevelsCompleted", x = 20, y = 34, w = countWidth, h = 40, label = "",
           font = { "__DEFAULT", 28, Color(60, 40, 90) } },
    Text { name = "txtVenuesCaption", x = screenWidth - 20 - countWidth, y = 4, w = countWidth, h = 30,
           label = "metamap_venues_caption", font = { "__DEFAULT", 22, Color(60, 40, 90) } },
    Text { name = "txtVenuesCompleted", x = screenWidth - 20 - countWidth, y = 34, w = countWidth, h = 40,
           label = "", font = { "__DEFAULT", 28, Color(60, 40, 90) } } },
  Button { name = "menu", x = 20, y = screenHeight - 76,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           -- Whichever way the map was reached (from the menu, or after a
           -- venue's last wedding), every screen over the menu closes.
           command = function() ReturnToMainMenu() end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "metamap_menu",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
