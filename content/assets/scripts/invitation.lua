-- Stands in for the invitation until the front end's: it names the level
-- the settings hold (venue, level counted from 1) and plays it, in place of
-- this screen.
MakeDialog {
  name = "invitation",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog" },
  Text { name = "message", x = kCenter, y = kCenter - 40, w = 400, h = 100,
         label = GetString("invitationText", GetCurrentVenue(), GetCurrentLevel() + 1) },
  Button { name = "play", x = kCenter, y = kCenter + 60, default = true,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() SwapToModal("scripts/maingamewindow.lua") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "play",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
