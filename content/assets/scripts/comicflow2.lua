-- Stands in for the second comic until the front end's. It shows when venue 1
-- is done, with the settings already at venue 2, level 1; its button shows
-- that level's invitation in its place.
-- Everything lies on the panel, in the panel's own coordinates: a screen
-- put in place of another (SwapToModal) is built on a modal of no size.
MakeDialog {
  name = "comicflow2",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog",
    Text { name = "message", x = 20, y = 30, w = 400, h = 100, label = "comic2" },
    Button { name = "next", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               SwapToModal("scripts/invitation.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
