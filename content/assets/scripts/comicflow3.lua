-- Stands in for the third comic until the front end's. It shows when venue 5
-- is done; its button shows the venue map in its place.
-- Everything lies on the panel, in the panel's own coordinates: a screen
-- put in place of another (SwapToModal) is built on a modal of no size.
MakeDialog {
  name = "comicflow3",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog",
    Text { name = "message", x = 20, y = 30, w = 400, h = 100, label = "comic3" },
    Button { name = "next", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               SwapToModal("scripts/metamap.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
