-- What the high scores are and where they go, written by
-- tools/make-sample-level.py and opened by the high-score window's "About"
-- button: the story's and the arcade's tables, that the scores stay on this
-- device until the player sends one, and the privacy policy when the
-- settings name its page ("privacypolicyurl"). "ok" closes it.
local function Label(name, x, y, w, h, label, size, colour)
  return Text { name = name, x = x, y = y, w = w, h = h, label = label,
                font = { "__DEFAULT", size, colour or Color(92, 40, 60) } }
end

local function Small(name, x, y, label, command)
  return Button { name = name, x = x, y = y, command = command,
                  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                  Label("label", 0, 0, kMax, kMax, label, 28, Color(255, 255, 255)) }
end

local page = { name = "page", x = kCenter, y = kCenter, w = 800, h = 540,
  Bitmap { name = "panel", x = 0, y = 0, image = "ui/hiscores/about" },
  Label("header", 40, 36, 720, 50, "hiscore_about_header", 34),
  Label("story", 60, 110, 680, 90, "hiscore_about_story", 24),
  Label("arcade", 60, 210, 680, 90, "hiscore_about_arcade", 24),
  Label("where", 60, 310, 680, 120, "hiscore_about_where", 24),
}
if GetSetting("privacypolicyurl", "") ~= "" then
  table.insert(page, Small("privacy", 230, 450, "hiscore_privacy", function() LaunchPrivacyPolicy() end))
  table.insert(page, Small("ok", 430, 450, "ok", function() PopModal("hiscoreinfo") end))
else
  table.insert(page, Small("ok", 330, 450, "ok", function() PopModal("hiscoreinfo") end))
end

MakeDialog {
  name = "hiscoreinfo",
  -- A page of its own: the table's buttons do not show around its panel.
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  Window(page),
}
