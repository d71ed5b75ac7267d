-- What the high scores are and where they go, written by
-- tools/make-sample-level.py and opened by the high-score window's "About"
-- button: the story's and the arcade's tables, that the scores stay on this
-- device and that the server's tables and sending are offered only where a
-- score server is set up, and the privacy policy when the settings name its
-- page ("privacypolicyurl"). "ok" closes it.
local function Font(size, colour)
  return { "__DEFAULT", size, colour or Color(92, 40, 60) }
end

local page = { name = "page", x = kCenter, y = kCenter, w = 800, h = 540,
  Bitmap { name = "panel", x = 0, y = 0, image = "ui/hiscores/about" },
}
-- The title, then what each table holds and where the scores go: each text
-- is "hiscore_about_" and its name.
for _, text in ipairs({ { "header", 36, 50, 34 }, { "story", 110, 90, 24 }, { "arcade", 210, 90, 24 },
                        { "where", 300, 140, 24 } }) do
  local name, y, h, size = unpack(text)
  table.insert(page, Text { name = name, x = 60, y = y, w = 680, h = h, label = "hiscore_about_" .. name,
                            font = Font(size) })
end
-- OK closes the page; the privacy policy's button stands left of it when
-- the policy has a page. The buttons are centred on the panel together.
local buttons = { { "ok", "ok", function() PopModal("hiscoreinfo") end } }
if GetSetting("privacypolicyurl", "") ~= "" then
  table.insert(buttons, 1, { "privacy", "hiscore_privacy", function() LaunchPrivacyPolicy() end })
end
for i, button in ipairs(buttons) do
  table.insert(page, Button { name = button[1], x = 330 - 100 * (#buttons - 1) + 200 * (i - 1), y = 450,
                              command = button[3], graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                              Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = button[2],
                                     font = Font(28, Color(255, 255, 255)) } })
end

MakeDialog {
  name = "hiscoreinfo",
  -- A page of its own: the table's buttons do not show around its panel.
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  Window(page),
}
