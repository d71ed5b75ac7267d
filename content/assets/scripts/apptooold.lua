-- The notice that this version of the game is too old for the online
-- services: a message and a button that closes it.
MakeDialog {
  name = "apptooold",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog" },
  Text { name = "message", x = kCenter, y = kCenter - 40, w = 400, h = 100, label = "appTooOldText" },
  Button { name = "ok", x = kCenter, y = kCenter + 60, default = true,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() CloseWindow("ok") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
