-- The main menu, written by tools/make-sample-level.py: the modal
-- "mainmenu" holding the menu window ("MainMenu") over the whole screen. The
-- menu greets the current profile in "welcome0" ("welcome1" and "welcome2"
-- get the same text and stay hidden here), shows "changeplayer" only with a
-- profile and hides "moregames" without the cross-sell data. The buttons
-- lead to the later screens: the venue map (through the name entry while
-- there is no profile), the first sample level (venue 1, level 1) as the
-- front end opens a level (the venue and the level, counted from 0, in the
-- settings, then the level's screen), the arcade's endless reception
-- (through the name entry too), the name entry for a new profile, the
-- profile choice and the options. The story's buttons set the story game
-- mode, the arcade's the arcade one; the arcade's also sets
-- gEndlessReception, the venue of its reception, which the screens after
-- it read (scripts/invitation.lua shows the reception's card, and the
-- level's screen runs the reception's file), and the story's clear it.

-- The profile choice shows at most this many profiles: no more are made.
local kMaxProfiles = 5

-- The menu's part of the profiles: the greeting (and "changeplayer") and
-- "newplayer" while another profile fits, as the profile choice offers its
-- own (a button out of sight takes no tap). Run once the menu is built and
-- whenever a screen that can make, rename, choose or delete a profile
-- closes.
local function ShowProfiles()
  SetWelcomeName()
  SetWindowVisible("newplayer", GetNumUsers() < kMaxProfiles)
end

-- Closes every screen over the menu, however deep they stand: a level's
-- pause menu comes back here this way whichever way the level was reached
-- (straight from here, through the map, or after a comic the story showed
-- over a finished level). It stops when nothing more closes.
-- The story and the arcade need a player: with no profile the name entry
-- makes one first. False when none was made.
local function HavePlayer()
  if GetNumUsers() == 0 then
    gEnterNameRename = nil
    if DoModal("scripts/entername.lua") ~= true then
      return false
    end
    ShowProfiles()
  end
  return true
end

-- The game mode the screens after the menu play in: the story (0) or the
-- arcade's endless reception of a venue (1).
local function PlayStory()
  SetCurrentGameMode(0)
  gEndlessReception = nil
end
local kEndlessVenue = 1  -- the reception of the generator's ENDLESS_VENUES
local function PlayArcade()
  SetCurrentGameMode(1)
  gEndlessReception = kEndlessVenue
end

local menuDepth = GetWindowDepth()
function ReturnToMainMenu()
  local depth = GetWindowDepth()
  while depth > menuDepth do
    PopTopModal()
    local now = GetWindowDepth()
    if now >= depth then
      return
    end
    depth = now
  end
end

MakeDialog {
  name = "mainmenu",
  MainMenu { name = "MainMenu", x = 0, y = 0, w = kMax, h = kMax,
    Bitmap { name = "background", x = 0, y = 0, image = "images/mainmenu_background" },
    Text { name = "welcome0", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Text { name = "welcome1", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Text { name = "welcome2", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Button { name = "play", x = kCenter, y = 130,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function()
               if not HavePlayer() then
                 return
               end
               PlayStory()
               DoModal("scripts/metamap.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_play",
                    font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
    Button { name = "playlevel", x = kCenter, y = 210,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function()
               PlayStory()
               SetCurrentVenue(1)
               SetCurrentLevel(0)
               DoModal("scripts/maingamewindow.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "playlevel",
                    font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
    -- Beside the story: the arcade's card, which says what an endless
    -- reception is and starts it.
    Button { name = "arcade", x = 860, y = 130,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function()
               if not HavePlayer() then
                 return
               end
               PlayArcade()
               DoModal("scripts/invitation.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_arcade",
                    font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
    Button { name = "newplayer", x = kCenter, y = 290,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             -- The name entry makes the profile under the typed name and
             -- makes it the current one.
             command = function()
               gEnterNameRename = nil
               DoModal("scripts/entername.lua")
               ShowProfiles()
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "newplayer",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "changeplayer", x = kCenter, y = 370,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function()
               DoModal("scripts/chooseplayer.lua")
               ShowProfiles()
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_changeplayer",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "moregames", x = kCenter, y = 450,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DebugOut("more games") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_moregames",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "credits", x = 860, y = 530,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DoModal("scripts/credits.lua") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_credits",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "hiscores", x = 860, y = 450,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DoModal("scripts/hiscores.lua") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_hiscores",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "quit", x = kCenter, y = 530,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() QuitApplication() end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "quit",
                    font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
    Button { name = "options", x = 860, y = 370,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DoModal("scripts/options.lua") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_options",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
  },
}
SetWindowVisible("welcome1", false)
SetWindowVisible("welcome2", false)
ShowProfiles()
