-- Stands in for the level's introduction until the game has its own: the
-- planning (or its skip) has run the level's script and put this panel in
-- place of its screen; the button puts the level's screen in its place in
-- turn, with the venue and the level the settings hold.
-- It is put in place of another screen (SwapToModal), on a modal of no
-- size: the backdrop gives the modal the screen's size.
-- The level takes the same modal, not one over it: its end puts the next
-- screen (the invitation again, or the next one's) in place of itself, so
-- one modal carries the whole story over the map or the menu however many
-- weddings are played, and no finished wedding's screens stay below.
MakeDialog {
  name = "levelintro",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  Bitmap { name = "panel", x = 348, y = 200, image = "images/dialog",
    Text { name = "message", x = 20, y = 30, w = 400, h = 100, label = "levelIntroText" },
    Button { name = "start", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               SwapToModal("scripts/maingamewindow.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "levelIntroStart",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
