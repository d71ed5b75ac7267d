-- The options, opened from the main menu and from the pause menu: three
-- toggle buttons, each on while its switch is off ("musicmute" music off,
-- "effectsmute" sound effects off, "notificationsOption" reminders off);
-- the options window sets them as the current profile has them when it
-- opens. "music" opens the music menu, "back" closes the options.
local function Toggle(name, y, label, toggle)
  return Button { name = name, x = kCenter, y = y, type = kToggle,
                  graphics = { "images/button_up", "images/button_down", "images/button_over", "images/button_down" },
                  command = function() toggle() end,
                  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = label,
                         font = { "__DEFAULT", 26, Color(255, 255, 255) } } }
end

MakeDialog {
  name = "options",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  OptionsWindow { name = "OptionsWindow", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "title", x = kCenter, y = 30, w = 700, h = 60, label = "options_title",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Toggle("musicmute", 120, "options_musicmute", function() ToggleMusicMute() end),
    Toggle("effectsmute", 210, "options_effectsmute", function() ToggleEffectsMute() end),
    Toggle("notificationsOption", 300, "options_notifications", function() ToggleNotifications() end),
    Button { name = "music", x = kCenter, y = 390,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DoModal("scripts/musicmenu.lua") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "options_music",
                    font = { "__DEFAULT", 26, Color(255, 255, 255) } } },
    Button { name = "back", x = kCenter, y = 510,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function() CloseWindow("back") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "back",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
