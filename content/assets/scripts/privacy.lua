-- The privacy note, opened over the top screen when scores are anonymous:
-- what is sent, and an OK button that closes it. The game names its window
-- after this file, and the button closes it by that name.
MakeDialog {
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog" },
  Text { name = "message", x = kCenter, y = kCenter - 40, w = 400, h = 120, label = "privacytext" },
  Button { name = "ok", x = kCenter, y = kCenter + 60, default = true,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() PopModal("scripts/privacy.lua") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
