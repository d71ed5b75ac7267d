-- The main menu, written by tools/make-sample-level.py: the modal
-- "mainmenu" holding the menu window ("MainMenu") over the whole screen. The
-- menu greets the current profile in "welcome0" ("welcome1" and "welcome2"
-- get the same text and stay hidden here), shows "changeplayer" only with a
-- profile and hides "moregames" without the cross-sell data. The buttons
-- lead to the later screens: the venue map (through the name entry while
-- there is no profile), the first sample level (venue 1, level 1) as the
-- front end opens a level (the venue and the level, counted from 0, in the
-- settings, then the level's screen), the profile choice and the options.
MakeDialog {
  name = "mainmenu",
  MainMenu { name = "MainMenu", x = 0, y = 0, w = kMax, h = kMax,
    Bitmap { name = "background", x = 0, y = 0, image = "images/background" },
    Text { name = "welcome0", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Text { name = "welcome1", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Text { name = "welcome2", x = kCenter, y = 40, w = 900, h = 60, label = "",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Button { name = "play", x = kCenter, y = 130,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             -- The story needs a player: with no profile the name entry
             -- makes one first, and the story goes on once it is made.
             command = function()
               if GetNumUsers() == 0 then
                 gEnterNameRename = nil
                 if DoModal("scripts/entername.lua") ~= true then
                   return
                 end
                 SetWelcomeName()
               end
               DoModal("scripts/metamap.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_play",
                    font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
    Button { name = "playlevel", x = kCenter, y = 210,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function()
               SetCurrentVenue(1)
               SetCurrentLevel(0)
               DoModal("scripts/maingamewindow.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "playlevel",
                    font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
    Button { name = "newplayer", x = kCenter, y = 290,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function()
               CreateNewUser("Player " .. (GetNumUsers() + 1))
               SetCurrentUser(GetNumUsers() - 1)
               SetWelcomeName()
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "newplayer",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "changeplayer", x = kCenter, y = 370,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function()
               DoModal("scripts/chooseplayer.lua")
               SetWelcomeName()
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_changeplayer",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "moregames", x = kCenter, y = 450,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DebugOut("more games") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_moregames",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "quit", x = kCenter, y = 530,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() QuitApplication() end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "quit",
                    font = { "__DEFAULT", 32, Color(255, 255, 255) } } },
    Button { name = "options", x = 860, y = 530,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DoModal("scripts/options.lua") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "mainmenu_options",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
  },
}
SetWindowVisible("welcome1", false)
SetWindowVisible("welcome2", false)
