-- Stands in for the invitation until the front end's: its button opens the
-- level the settings hold over it, as the first screen opens a level.
-- It is put in place of another screen (SwapToModal), which builds it on a
-- modal of no size: the backdrop gives the modal the screen's size (a
-- dialog opened over it takes that size too) and the panel lies at fixed
-- coordinates, centred on the 1136 x 640 screen the sample content is laid
-- out for, with everything on it in the panel's own coordinates.
MakeDialog {
  name = "invitation",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  Bitmap { name = "panel", x = 348, y = 200, image = "images/dialog",
    Text { name = "message", x = 20, y = 30, w = 400, h = 100, label = "invitationText" },
    Button { name = "play", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               DoModal("scripts/maingamewindow.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "play",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
