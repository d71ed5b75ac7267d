-- Stands in for the level's outro until the front end's: it says the level
-- is over; its button closes it and tells the level the outro has finished,
-- which hands over to the next screen.
-- Everything lies on the panel, in the panel's own coordinates: a screen
-- put in place of another (SwapToModal) is built on a modal of no size.
MakeDialog {
  name = "outro",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog",
    Text { name = "message", x = 20, y = 30, w = 400, h = 100, label = "levelOver" },
    Button { name = "continue", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               FinishOutro()
               CloseWindow("continue")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "continue",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
