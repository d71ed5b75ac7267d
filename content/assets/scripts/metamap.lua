-- Stands in for the venue map until the front end's: it names the venue the
-- settings hold and opens its current level's invitation in its place.
MakeDialog {
  name = "metamap",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog" },
  Text { name = "message", x = kCenter, y = kCenter - 40, w = 400, h = 100,
         label = GetString("mapText", GetCurrentVenue()) },
  Button { name = "go", x = kCenter, y = kCenter + 60, default = true,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() SwapToModal("scripts/invitation.lua") end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
}
