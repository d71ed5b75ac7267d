-- The first screen: the backdrop, the title, a push button that opens a
-- small dialog and writes what the dialog returned to the log, and one that
-- plays the sample level (venue 1, level 1) as the front end opens a level:
-- the venue and the level (counted from 0) set in the settings, then the
-- level's screen.
MakeDialog {
  name = "firstscreen",
  Bitmap { name = "background", x = 0, y = 0, image = "images/background" },
  Text { name = "title", x = kCenter, y = 110, w = 900, h = 100, label = "title",
         font = { "__DEFAULT", 64, Color(120, 36, 60) } },
  Button { name = "open", x = kCenter, y = 330,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function()
             local result = DoModal("scripts/dialog.lua")
             DebugOut("DoModal returned \"" .. tostring(result) .. "\"")
           end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "open",
                  font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
  Button { name = "playlevel", x = kCenter, y = 420,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function()
             SetCurrentVenue(1)
             SetCurrentLevel(0)
             DoModal("scripts/maingamewindow.lua")
           end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "playlevel",
                  font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
}
