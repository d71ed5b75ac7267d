-- Opened when a connection failed: a message and an OK button that closes
-- it (Enter presses it too).
MakeDialog {
  name = "connectionfailed",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog" },
  Text { name = "message", x = kCenter, y = kCenter - 40, w = 400, h = 100, label = "connectionfailed" },
  Button { name = "ok", x = kCenter, y = kCenter + 60, default = true,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() CloseWindow("ok") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
