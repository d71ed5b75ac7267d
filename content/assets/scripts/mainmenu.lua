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

-- A button's command that, once there is a player, enters a game mode
-- (`play`) and opens the screen `script` over the menu.
local function ForAPlayer(play, script)
  return function()
    if not HavePlayer() then
      return
    end
    play()
    DoModal(script)
  end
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

-- A button of the menu: its picture, its label's text (a string-table key)
-- at a size, and what a tap does.
local function MenuButton(name, x, y, label, size, command)
  return Button { name = name, x = x, y = y,
                  graphics = { "images/button_up", "images/button_down", "images/button_over" },
                  command = command,
                  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = label,
                         font = { "__DEFAULT", size, Color(255, 255, 255) } } }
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
    MenuButton("play", kCenter, 130, "mainmenu_play", 32, ForAPlayer(PlayStory, "scripts/metamap.lua")),
    MenuButton("playlevel", kCenter, 210, "playlevel", 32, function()
      PlayStory()
      SetCurrentVenue(1)
      SetCurrentLevel(0)
      DoModal("scripts/maingamewindow.lua")
    end),
    -- Beside the story: the arcade's card, which says what an endless
    -- reception is and starts it.
    MenuButton("arcade", 860, 130, "mainmenu_arcade", 32, ForAPlayer(PlayArcade, "scripts/invitation.lua")),
    -- The name entry makes the profile under the typed name and
    -- makes it the current one.
    MenuButton("newplayer", kCenter, 290, "newplayer", 28, function()
      gEnterNameRename = nil
      DoModal("scripts/entername.lua")
      ShowProfiles()
    end),
    MenuButton("changeplayer", kCenter, 370, "mainmenu_changeplayer", 28, function()
      DoModal("scripts/chooseplayer.lua")
      ShowProfiles()
    end),
    MenuButton("moregames", kCenter, 450, "mainmenu_moregames", 28, function() DebugOut("more games") end),
    MenuButton("credits", 860, 530, "mainmenu_credits", 28, function() DoModal("scripts/credits.lua") end),
    MenuButton("hiscores", 860, 450, "mainmenu_hiscores", 28, function() DoModal("scripts/hiscores.lua") end),
    MenuButton("quit", kCenter, 530, "quit", 32, function() QuitApplication() end),
    MenuButton("options", 860, 370, "mainmenu_options", 28, function() DoModal("scripts/options.lua") end),
  },
}
SetWindowVisible("welcome1", false)
SetWindowVisible("welcome2", false)
ShowProfiles()
