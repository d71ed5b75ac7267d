-- The music menu, opened from the options: its two buttons call the music
-- window's globals (which change nothing in this game), "back" closes it.
MakeDialog {
  name = "musicmenu",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  MusicMenu { name = "MusicMenu", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "title", x = kCenter, y = 30, w = 700, h = 60, label = "musicmenu_title",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Button { name = "picker", x = kCenter, y = 150,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() ShowMusicPicker() end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "musicmenu_picker",
                    font = { "__DEFAULT", 26, Color(255, 255, 255) } } },
    Button { name = "musicaction", x = kCenter, y = 250,
             graphics = { "images/button_up", "images/button_down", "images/button_over" },
             command = function() DoMusicAction(1) end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "musicmenu_action",
                    font = { "__DEFAULT", 26, Color(255, 255, 255) } } },
    Button { name = "back", x = kCenter, y = 510,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function() CloseWindow("back") end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "back",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
