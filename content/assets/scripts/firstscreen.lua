-- The first screen: the backdrop, the title, the player's line (the current
-- profile, or a button that creates the first one), a push button that
-- opens a small dialog and writes what the dialog returned to the log, one
-- that plays the sample level (venue 1, level 1) as the front end opens a
-- level: the venue and the level (counted from 0) set in the settings, then
-- the level's screen; and one that ends the game.
MakeDialog {
  name = "firstscreen",
  Bitmap { name = "background", x = 0, y = 0, image = "images/background" },
  Text { name = "title", x = kCenter, y = 110, w = 900, h = 100, label = "title",
         font = { "__DEFAULT", 64, Color(120, 36, 60) } },
  Text { name = "player", x = kCenter, y = 240, w = 900, h = 60, label = "",
         font = { "__DEFAULT", 32, Color(92, 40, 60) } },
  Button { name = "newplayer", x = kCenter, y = 240,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function()
             CreateNewUser("Player 1")
             SetCurrentUser(GetNumUsers() - 1)
             ShowPlayer()
           end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "newplayer",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
  Button { name = "open", x = kCenter, y = 330,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function()
             local result = DoModal("scripts/dialog.lua")
             DebugOut("DoModal returned \"" .. tostring(result) .. "\"")
           end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "open",
                  font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
  Button { name = "playlevel", x = kCenter, y = 420,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function()
             SetCurrentVenue(1)
             SetCurrentLevel(0)
             DoModal("scripts/maingamewindow.lua")
           end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "playlevel",
                  font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
  Button { name = "quit", x = kCenter, y = 510,
           graphics = { "images/button_up", "images/button_down", "images/button_over" },
           command = function() QuitApplication() end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "quit",
                  font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
}

-- The player's line: scripts read profiles by number, so the line names the
-- current one by its number; without a profile the button creates one.
-- The engine's shell demo runs this screen without the game's globals: the
-- line stays empty there.
function ShowPlayer()
  if not GetNumUsers then
    SetWindowVisible("newplayer", false)
    SetWindowVisible("player", false)
    return
  end
  local players = GetNumUsers()
  local current = GetCurrentUser()
  local hasPlayer = players > 0 and current >= 0
  SetWindowVisible("newplayer", not hasPlayer)
  SetWindowVisible("player", hasPlayer)
  if hasPlayer then
    SetLabel("player", "Player " .. (current + 1) .. " of " .. players)
  end
end
ShowPlayer()
