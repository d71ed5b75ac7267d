-- Stands in for the level's introduction until the game has its own: the
-- planning (or its skip) has run the level's script and put this panel in
-- place of its screen; the button opens the level's screen over it, with
-- the venue and the level the settings hold.
-- It is put in place of another screen (SwapToModal), on a modal of no
-- size: the backdrop gives the modal the screen's size, and the level's
-- screen opened over it (DoModal) takes that size too.
MakeDialog {
  name = "levelintro",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  Bitmap { name = "panel", x = 348, y = 200, image = "images/dialog",
    Text { name = "message", x = 20, y = 30, w = 400, h = 100, label = "levelIntroText" },
    Button { name = "start", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               DoModal("scripts/maingamewindow.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "levelIntroStart",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
