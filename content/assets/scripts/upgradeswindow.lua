-- Stands in for the upgrade window until the front end's, answering through
-- the preferences. While an arcade level waits ("waitingUpgrade" not 0) a
-- pick is written to "arcadeUpgrade", the wait is cleared and the window
-- closes, so the level applies the pick and plays on. After a story level it
-- moves the story on by one level and shows the next invitation in its place.
-- Three picks: 1 (appetizer points), 24 (a faster server), 31 (a faster planner).
-- Everything lies on the panel, in the panel's own coordinates.
local function Pick(upgrade)
  return function()
    if GetPreferenceSettingInt("waitingUpgrade") ~= 0 then
      SetPreferenceSettingInt("arcadeUpgrade", upgrade)
      SetPreferenceSettingInt("waitingUpgrade", 0)
      CloseWindow(upgrade)
    else
      SetCurrentLevel(GetCurrentLevel() + 1)
      SwapToModal("scripts/invitation.lua")
    end
  end
end

local function Choice(name, y, upgrade)
  return Button { name = name, x = 150, y = y,
                  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                  command = Pick(upgrade),
                  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = name,
                         font = { "__DEFAULT", 20, Color(255, 255, 255) } } }
end

local name = gDialogTable and gDialogTable.name or ""
MakeDialog {
  name = name ~= "" and name or "upgradeswindow",
  Bitmap { name = "panel", x = kCenter, y = kCenter, image = "images/dialog",
    Text { name = "title", x = 20, y = 8, w = 400, h = 40, label = "selectUpgrade" },
    Choice("upgradeAppetizer", 54, 1),
    Choice("upgradeServer", 116, 24),
    Choice("upgradePlanner", 178, 31) },
}
