-- The free upgrade between weddings, queued by a won level with index 1, 3,
-- 5 or 7 of its venue (title "Select Upgrade", name "UpgradeWindow") and
-- opened by an arcade level's upgrade button. The dialog window
-- ("UpgradeDialog") covers the screen; it offers up to three upgrades of
-- the tables below on "button1" to "button3" (the description beside each)
-- and removes the buttons it has nothing for. A button selects its upgrade
-- (the dialog shows "chooseok" then); "chooseok" confirms.
--
-- In story mode the confirmation is the dialog's own SaveUpgrade: the pick
-- is stored for the venue and the story moves on. An arcade level waits
-- for "waitingUpgrade" to become 0 and applies "arcadeUpgrade": the
-- confirmation answers it here and closes the dialog onto the level. The
-- arcade answer is the id on the selected button as the dialog lays the
-- offers out for a venue with no upgrade owned yet (the priority list's
-- items without a prerequisite), which is what an arcade level offers.

-- Upgrade ids in the order each venue offers them.
UpgradePriorityVenue1 = { 1, 24, 31, 2, 25, 32, 5, 3, 4 }
UpgradePriorityVenue2 = { 3, 7, 24, 4, 8, 25, 13 }
UpgradePriorityVenue3 = { 11, 13, 5, 31, 32, 19 }
UpgradePriorityVenue4 = { 7, 8, 11, 13, 24, 25 }
UpgradePriorityVenue5 = { 19, 1, 2, 3, 4, 31, 32 }
UpgradePriorityVenue6 = { 24, 1, 3, 25, 2, 4, 7, 8 }
UpgradePriorityVenue7 = { 5, 31, 13, 32, 11, 24, 25 }
UpgradePriorityVenue8 = { 7, 3, 11, 8, 4, 13, 31, 32 }
UpgradePriorityVenue9 = { 1, 24, 5, 2, 25, 13, 11 }
UpgradePriorityVenue10 = { 31, 7, 3, 32, 8, 4, 24, 25 }
UpgradePriorityVenue11 = { 13, 11, 24, 1, 25, 2, 5 }
UpgradePriorityVenue12 = { 3, 5, 31, 4, 32, 7, 8 }
UpgradePriorityVenue13 = { 24, 7, 13, 25, 8, 1, 2 }
UpgradePriorityVenue14 = { 11, 1, 31, 2, 32, 3, 4, 5 }
UpgradePriorityVenue15 = { 5, 24, 3, 25, 4, 7, 8, 13 }

local function Item(id, prereq, subtype)
  return { prereq = prereq, description = "upgradeDesc" .. id, metricssubtype = subtype,
           icon = "ui/upgrades/icon_" .. id, down = "ui/upgrades/icon_" .. id .. "_down" }
end

-- prereq 0: always offered; an id: offered once that upgrade is owned;
-- negative: never offered.
UpgradeItem = {
  [1] = Item(1, 0, "appetizer_1"),
  [2] = Item(2, 1, "appetizer_2"),
  [3] = Item(3, 0, "dinner_1"),
  [4] = Item(4, 3, "dinner_2"),
  [5] = Item(5, 0, "chairs_1"),
  [7] = Item(7, 0, "cake_1"),
  [8] = Item(8, 7, "cake_2"),
  [11] = Item(11, 0, "songs_1"),
  [13] = Item(13, 0, "drinks_1"),
  [19] = Item(19, -1, "chairs_2"),
  [24] = Item(24, 0, "server_1"),
  [25] = Item(25, 24, "server_2"),
  [31] = Item(31, 0, "planner_1"),
  [32] = Item(32, 31, "planner_2"),
}

local selected = -1

-- The ids an arcade level is offered: the venue's list in order, items
-- without a prerequisite, at most three.
local function ArcadeOffers()
  local offers = {}
  local list = _G["UpgradePriorityVenue" .. GetCurrentVenue()] or {}
  for _, id in ipairs(list) do
    if id < 1 or #offers == 3 then break end
    local item = UpgradeItem[id]
    if (item and item.prereq or 0) == 0 then table.insert(offers, id) end
  end
  return offers
end

local function Choice(index, y)
  return Button { name = "button" .. (index + 1), x = 60, y = y,
                  graphics = { "ui/upgrades/slot", "ui/upgrades/slot", "ui/upgrades/slot" },
                  command = function()
                    selected = index
                    SelectUpgrade(index)
                  end }
end

local name = gDialogTable and gDialogTable.name or ""
local dialogName = name ~= "" and name or "upgradeswindow"
MakeDialog {
  name = dialogName,
  -- Beside the dialog, not in it: the dialog draws its highlights before
  -- its children.
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  UpgradeDialog { name = "upgradeDialog", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "title", x = 220, y = 44, w = 700, h = 50, label = "selectUpgrade",
           font = { "__DEFAULT", 36, Color(60, 40, 20) } },
    Choice(0, 110),
    Choice(1, 270),
    Choice(2, 430),
    Button { name = "chooseok", x = 800, y = 540,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               if GetPreferenceSettingInt("waitingUpgrade") ~= 0 then
                 SetPreferenceSettingInt("arcadeUpgrade", ArcadeOffers()[selected + 1] or -1)
                 SetPreferenceSettingInt("waitingUpgrade", 0)
                 -- Closed at once, as the story's pick closes it: the level's
                 -- "Upgrade" button opens the dialog from inside its own
                 -- command, where a close message would wait unread.
                 PopModal(dialogName)
               else
                 SaveUpgrade()
               end
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "chooseUpgrade",
                    font = { "__DEFAULT", 24, Color(255, 255, 255) } } } },
}
