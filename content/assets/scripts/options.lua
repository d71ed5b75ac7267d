-- The options, opened from the main menu and from the pause menu: three
-- toggle buttons, each on (pressed) while its switch is off ("musicmute"
-- music off, "effectsmute" sound effects off, "notificationsOption"
-- reminders off); the options window sets them as the current profile has
-- them when it opens. Over each button lie two labels that say the
-- switch's state ("Music: on", "Music: off"); the one that holds shows. "music"
-- opens the music menu, "back" closes the options.

-- The labels of a toggle as its button stands: `on` is the button's state.
local function ShowState(name, on)
  SetWindowVisible(name .. "_on", not on)
  SetWindowVisible(name .. "_off", on)
end

local function Toggle(name, y, toggle)
  return Button { name = name, x = kCenter, y = y, type = kToggle,
                  graphics = { "images/button_up", "images/button_down", "images/button_over", "images/button_down" },
                  -- The command runs before the press turns the button:
                  -- its state is about to become the other one.
                  command = function()
                    toggle()
                    ShowState(name, not GetButtonToggleState(name))
                  end }
end

-- One of a toggle's two labels, over the button (not in it: a button shows
-- and hides its own children as it is pressed and released).
local function StateLabel(name, y, label)
  return Text { name = name, x = kCenter, y = y, w = 240, h = 72, label = label,
                font = { "__DEFAULT", 26, Color(255, 255, 255) } }
end

MakeDialog {
  name = "options",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  OptionsWindow { name = "OptionsWindow", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "title", x = kCenter, y = 30, w = 700, h = 60, label = "options_title",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Toggle("musicmute", 120, function() ToggleMusicMute() end),
    StateLabel("musicmute_on", 120, "options_music_state_on"),
    StateLabel("musicmute_off", 120, "options_music_state_off"),
    Toggle("effectsmute", 210, function() ToggleEffectsMute() end),
    StateLabel("effectsmute_on", 210, "options_sounds_state_on"),
    StateLabel("effectsmute_off", 210, "options_sounds_state_off"),
    Toggle("notificationsOption", 300, function() ToggleNotifications() end),
    StateLabel("notificationsOption_on", 300, "options_reminders_state_on"),
    StateLabel("notificationsOption_off", 300, "options_reminders_state_off"),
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

-- The options window has set the toggles as the profile has them.
for _, name in ipairs({ "musicmute", "effectsmute", "notificationsOption" }) do
  ShowState(name, GetButtonToggleState(name))
end
