-- The profile choice, opened from the main menu's "changeplayer": the
-- profiles on the radio buttons "button0" to "button4" (the window labels
-- them and switches on the current profile's). "chooseok" makes the
-- selected profile the current one and closes; "editname" renames it and
-- "newplayer" makes a new one through the name entry; "delete" deletes the
-- selected profile; "back" closes without a change.
local function Profile(index)
  return Button { name = "button" .. index, x = 120, y = 100 + index * 90, type = kRadio,
                  graphics = { "images/button_up", "images/button_down", "images/button_over", "images/button_down" },
                  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "",
                         font = { "__DEFAULT", 28, Color(255, 255, 255) } } }
end

local function Action(name, y, label, command)
  return Button { name = name, x = 600, y = y,
                  graphics = { "images/button_up", "images/button_down", "images/button_over" },
                  command = command,
                  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = label,
                         font = { "__DEFAULT", 26, Color(255, 255, 255) } } }
end

-- Names the selected profile as the current one; false when none is on.
local function SelectChosen()
  local chosen = GetCurrentSelectedUser()
  if chosen < 0 then
    return false
  end
  SetCurrentUser(chosen)
  return true
end

MakeDialog {
  name = "chooseplayer",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  ChoosePlayerWindow { name = "ChoosePlayerWindow", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "title", x = kCenter, y = 44, w = 700, h = 50, label = "chooseplayer_title",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    -- The five profile buttons are one radio group.
    BeginGroup(), Profile(0), Profile(1), Profile(2), Profile(3), Profile(4),
    BeginGroup(),
    Action("chooseok", 100, "chooseplayer_ok", function()
      if SelectChosen() then
        CloseWindow(true)
      end
    end),
    Action("editname", 190, "chooseplayer_editname", function()
      if SelectChosen() then
        gEnterNameRename = true
        DoModal("scripts/entername.lua")
        gEnterNameRename = nil
        SetPlayerChoices()
      end
    end),
    Action("newplayer", 280, "chooseplayer_newplayer", function()
      gEnterNameRename = nil
      DoModal("scripts/entername.lua")
      SetPlayerChoices()
    end),
    Action("delete", 370, "chooseplayer_delete", function()
      local chosen = GetCurrentSelectedUser()
      if chosen >= 0 then
        DeleteUser(chosen)
        SetPlayerChoices()
      end
    end),
    Action("back", 500, "back", function() CloseWindow(false) end) },
}
