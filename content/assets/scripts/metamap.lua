-- The venue map: the fifteen venues as a strip of cakes the player drags,
-- over the backdrop, with the two progress texts. The strip's layout is in
-- device pixels: the anchor (the venue a tap enters stands there) at the
-- middle of the screen, the cakes a little above the middle and 260 pixels
-- apart.
-- The device's numbers are its portrait ones: the screen lies across.
local screenWidth = kDeviceScreenWidth or 1136
local screenHeight = kDeviceScreenHeight or 640
if screenWidth < screenHeight then screenWidth, screenHeight = screenHeight, screenWidth end
kMetamapSlotCakeX = screenWidth / 2 - (screenWidth / 2) % 1
kMetamapSlotCakeY = screenHeight * 0.42 - (screenHeight * 0.42) % 1
kMetamapSpaceCakes = 260

MakeDialog {
  name = "metamap_window",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "metamapslide/background" },
  MetaMap { name = "map", x = 0, y = 0, w = screenWidth, h = screenHeight,
    Text { name = "txtLevelsCompleted", x = 20, y = 10, w = 160, h = 50, label = "",
           font = { "__DEFAULT", 28, Color(255, 255, 255) } },
    Text { name = "txtVenuesCompleted", x = screenWidth - 180, y = 10, w = 160, h = 50, label = "",
           font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
