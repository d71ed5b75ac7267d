-- The credits, written by tools/make-sample-level.py: the roll
-- ("CreditsWindow", reading "credits.txt") over the menu's background, the
-- version beside it (made first: the roll finds it and fills it in) and a
-- button back to the menu.
MakeDialog {
  name = "credits",
  Bitmap { name = "background", x = 0, y = 0, image = "images/background" },
  -- Under the roll's band (74 to 354 down), with a gap between them, so
  -- that the roll's last line goes out of sight before her frame: the
  -- heroine, waving the players off.
  Bitmap { name = "heroine", x = 488, y = 372, image = "mainmenu/brisel" },
  Text { name = "version", x = 796, y = 30, w = 320, h = 40, label = "",
         font = { "__DEFAULT", 24, Color(70, 40, 90) } },
  CreditsWindow { name = "CreditsWindow", x = 0, y = 0, w = kMax, h = kMax, file = "credits.txt",
                  fontcolor = Color(70, 40, 90), headercolor = Color(200, 40, 110) },
  -- Below the background's band across the top, left of the roll.
  Button { name = "back", x = 20, y = 48,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function() PopModal("credits") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "credits_back",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
