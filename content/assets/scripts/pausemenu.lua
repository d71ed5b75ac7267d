-- The level's pause menu, opened by the level when it pauses (DoModal). The
-- level stays paused while it shows; a fade over the whole screen dims the
-- level behind the panel. Its buttons, all through the level's pause
-- globals:
--   "resume"   resumes the level and closes the menu;
--   "options"  opens the options over the menu (the level stays paused);
--   "mainmenu" resumes the level (its sounds and music run again) and
--              closes every screen over the main menu, the level's with it.
-- Everything lies on the panel, in the panel's own coordinates.
MakeDialog {
  name = "pausemenu",
  PauseMenu { name = "PauseMenu", x = 0, y = 0, w = kMax, h = kMax,
    ScreenFade { name = "fade", x = 0, y = 0, w = kMax, h = kMax },
    Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog",
      Text { name = "message", x = 20, y = 10, w = 400, h = 60, label = "paused" },
      Button { name = "resume", x = 150, y = 80, default = true,
               graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
               -- Popped by name: the level's Resume gives the level the
               -- focus, and the level answers every message it is sent, a
               -- close message included.
               command = function()
                 Resume()
                 PopModal("pausemenu")
               end,
               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "resume",
                      font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
      Button { name = "options", x = 60, y = 160,
               graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
               command = function() DoModal("scripts/options.lua") end,
               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "pause_options",
                      font = { "__DEFAULT", 24, Color(255, 255, 255) } } },
      Button { name = "mainmenu", x = 240, y = 160,
               graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
               -- The main menu closes every screen over it, this menu and
               -- the level's among them, whatever the way into the level
               -- left below the level's screen.
               command = function()
                 Resume()
                 ReturnToMainMenu()
               end,
               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "pause_mainmenu",
                      font = { "__DEFAULT", 24, Color(255, 255, 255) } } } } },
}
SetFade(0.5)
