-- The level's screen. The front end opens it with the venue and the level
-- (counted from 0) set in the settings: it runs that level's file
-- ("scripts/game<venue>.<level + 1>.lua", or in the arcade, while the main
-- menu's gEndlessReception is set, the venue's endless reception
-- "scripts/endless<venue>.lua") in this Lua state, so the level
-- window reads the file's globals while it loads, then builds the modal
-- "maingamewindow": the ballroom's floor ("images/floor") under everything,
-- the level window ("GameWindow") over the whole screen and the HUD beside
-- it. The level shows and hides the HUD windows by name.
-- It is opened with DoModal (from the main menu), whose modal has the
-- screen's size, or put in place of the level's introduction (SwapToModal),
-- on a modal of no size: the level window is given the device's screen
-- size, so it covers the screen either way. The level draws its floor's
-- furniture and figures only, not a floor picture: the floor under it is
-- what covers the screen it was opened over (an opaque picture of the whole
-- screen, so the screens below are not drawn at all), whose buttons would
-- show through otherwise.
local venue, level = GetCurrentVenue(), GetCurrentLevel()
-- The device's numbers are its portrait ones: the screen lies across. A
-- host that gives no numbers opens the level with DoModal only: there the
-- level window takes its modal's size.
local screenWidth, screenHeight = kDeviceScreenWidth or kMax, kDeviceScreenHeight or kMax
if screenWidth < screenHeight then screenWidth, screenHeight = screenHeight, screenWidth end

-- A global the previous level's file set and this one leaves out must not
-- be read as this level's.
for _, name in ipairs({ "basicSetting", "levelSetting", "gameObject", "charImg", "charImgFrameNum",
                        "charImgClickArea", "guestHighlightImages", "headIcon", "numMoodBoosts",
                        "useWineTable", "useRequestResit", "guestRequestTablePercent", "TutorialSteps" }) do
  _G[name] = nil
end
-- The level file is data: one that does not end within its instructions
-- fails as one that does not compile, and the level's screen with it.
if gEndlessReception then
  DoDataFile(string.format("scripts/endless%d.lua", venue))
else
  DoDataFile(string.format("scripts/game%d.%d.lua", venue, level + 1))
end

-- An endless reception's level window. The reception has one upgrade
-- pick, taken when the player likes: its "Upgrade" button (the level's
-- child "upgrade", which the level takes away once the pick is made) opens
-- it and the level waits for it. It stands under the score, where the
-- story's boost button stands, which the reception does not show.
local function EndlessReceptionWindow()
  return GameWindow { name = "GameWindow", x = 0, y = 0, w = screenWidth, h = screenHeight,
    Button { name = "upgrade", x = 10, y = 110,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               -- The level queues the pick for the screen flow, which takes
               -- a queued command only when a message wakes it; this
               -- command is the flow's own, and no message follows it, so
               -- the pick is opened here.
               OpenArcadeUpgrade()
               local open = table.remove(gCommandQueue)
               if open then
                 open()
               end
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "endlessUpgradeButton",
                    font = { "__DEFAULT", 24, Color(255, 255, 255) } } },
  }
end

MakeDialog {
  name = "maingamewindow",
  Bitmap { name = "floor", x = 0, y = 0, image = "images/floor" },
  gEndlessReception and EndlessReceptionWindow()
    or GameWindow { name = "GameWindow", x = 0, y = 0, w = screenWidth, h = screenHeight },
  -- The pause button stands in the top right corner: the status panel
  -- holds the top left. Placed from the screen's width, as the level
  -- window is, since a modal put in place of another has no size.
  Button { name = "pause", x = screenWidth - 74, y = 10, w = 64, h = 64,
           graphics = { "ui/hud_pause", "ui/hud_pause", "ui/hud_pause" },
           command = function() DoPause() end },
  Bitmap { name = "boostGlow", x = 4, y = 84, image = "ui/hud_boostglow" },
  -- The boost button pauses the level (without the pause menu) and opens
  -- the boost menu over it, which spends a boost only when the player owns
  -- one and resumes the level as it closes.
  Button { name = "gameplayboostsmenubutton", x = 10, y = 90,
           graphics = { "ui/hud_boosts", "ui/hud_boosts", "ui/hud_boosts" },
           command = function()
             DoPauseExt(false)
             DoModal("scripts/gameplayboostsmenu.lua")
           end },
  -- The count stands on its badge and hides with it: the level hides the
  -- badge when no boost is left and at its end.
  Bitmap { name = "boostCountImage", x = 58, y = 86, image = "ui/hud_boostcount",
    Text { name = "boostCount", x = 0, y = 0, w = 32, h = 32, label = "",
           font = { "__DEFAULT", 20, Color(255, 255, 255) } },
  },
  Bitmap { name = "boostArrow", x = 85, y = 110, image = "ui/hud_boostarrow" },
}
