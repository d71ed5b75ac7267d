-- A small dialog over the first screen. Its OK button is the default
-- button, so Enter presses it too; it closes the dialog with "ok", which
-- DoModal returns to the screen that opened it.
MakeDialog {
  name = "okdialog",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog" },
  Text { name = "message", x = kCenter, y = kCenter - 40, w = 400, h = 100, label = "dialogtext" },
  Button { name = "ok", x = kCenter, y = kCenter + 60, default = true,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() CloseWindow("ok") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
