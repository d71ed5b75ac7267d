-- Stands in for the pause menu until the front end's: the level is paused
-- while it shows; its one button resumes the level and closes the menu.
-- Everything lies on the panel, in the panel's own coordinates: a screen
-- put in place of another (SwapToModal) is built on a modal of no size.
MakeDialog {
  name = "pausemenu",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog",
    Text { name = "message", x = 20, y = 30, w = 400, h = 100, label = "paused" },
    Button { name = "resume", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             -- Popped by name: the level's Resume gives the level the
             -- focus, and the level answers every message it is sent, a
             -- close message included.
             command = function()
               Resume()
               PopModal("pausemenu")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "resume",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
