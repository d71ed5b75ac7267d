-- The level's introduction: the planning (or its skip) has run the level's
-- script and put this screen in place of its own. It is the wedding's own:
-- the couple's names ("coupleName_<venue>.<level>") over the panel, what
-- the wedding brings (its note, "noteText<venue>.<level>", which the
-- planner says again as the level starts) under them, and on the panel
-- that their guests are arriving and the goal the level's script set
-- (levelSetting.passScore, as the invitation showed it). The button puts
-- the level's screen in its place in turn, with the venue and the level
-- the settings hold.
-- It is put in place of another screen (SwapToModal), on a modal of no
-- size: the backdrop gives the modal the screen's size.
-- The level takes the same modal, not one over it: its end puts the next
-- screen (the invitation again, or the next one's) in place of itself, so
-- one modal carries the whole story over the map or the menu however many
-- weddings are played, and no finished wedding's screens stay below.
MakeDialog {
  name = "levelintro",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  Text { name = "couple", x = 168, y = 30, w = 800, h = 56, label = "",
         font = { "__DEFAULT", 40, Color(120, 36, 60) } },
  Text { name = "note", x = 168, y = 92, w = 800, h = 100, label = "",
         font = { "__DEFAULT", 24, Color(60, 40, 20) } },
  Bitmap { name = "panel", x = 348, y = 200, image = "images/dialog",
    Text { name = "message", x = 20, y = 24, w = 400, h = 50, label = "levelIntroText" },
    Text { name = "goal", x = 20, y = 84, w = 400, h = 50, label = "" },
    Button { name = "start", x = 150, y = 160, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               SwapToModal("scripts/maingamewindow.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "levelIntroStart",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}

-- The wedding's own texts; a text the string table lacks is left out.
local key = GetCurrentVenue() .. "." .. (GetCurrentLevel() + 1)
local function Own(name, id)
  local text = GetString(id)
  if text == "" or text == "#####" then
    SetWindowVisible(name, false)
  else
    SetLabel(name, text)
  end
end
Own("couple", "coupleName_" .. key)
Own("note", "noteText" .. key)
local goal = type(levelSetting) == "table" and tonumber(levelSetting.passScore)
if goal then
  SetLabel("goal", GetString("invitationGoal") .. ": " .. goal)
else
  SetWindowVisible("goal", false)
end
