-- The submit dialog of the high scores, written by
-- tools/make-sample-level.py: the high-score window opens it over itself and
-- fills it. The player sends the best local score under a player name
-- ("nameedit") or a score-server account ("accountedit") with its password
-- ("passedit", a password field: it shows a star for each character), and
-- may have the account remembered ("remember"). The dialog itself answers
-- "submittoserver", "submitcancel" and "submiterrorok".
local function Label(name, x, y, w, h, label, size, colour)
  return Text { name = name, x = x, y = y, w = w, h = h, label = label or "",
                font = { "__DEFAULT", size or 24, colour or Color(92, 40, 60) } }
end

local function Edit(name, y, password)
  return TextEdit { name = name, x = 380, y = y + 6, w = 280, h = 40, label = "", length = 32,
                    password = password, font = { "__DEFAULT", 26, Color(40, 40, 40) } }
end

local function Box(name, y)
  return Bitmap { name = name, x = 370, y = y, image = "ui/hiscores/editbox" }
end

local function Small(name, x, y, label)
  return Button { name = name, x = x, y = y,
                  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                  Label("label", 0, 0, kMax, kMax, label, 24, Color(255, 255, 255)) }
end

MakeDialog {
  name = "hiscoresubmit",
  Bitmap { name = "shade", x = 0, y = 0, image = "ui/hiscores/shade" },
  Label("headershadow", 182, 62, 600, 50, "submit_header", 34, Color(0, 0, 0)),
  Label("header", 180, 60, 600, 50, "submit_header", 34),
  Label("yourscore", 180, 120, 300, 40, "submit_yourscore"),
  Label("eligiblescore", 480, 120, 200, 40, ""),
  Label("playertext", 180, 176, 190, 40, "submit_player"),
  Box("nameeditbox", 170),
  Edit("nameedit", 170, false),
  Label("yourjxaccount", 180, 236, 600, 40, "submit_account_header", 22),
  Label("nametext", 180, 286, 190, 40, "submit_account"),
  Box("accounteditbox", 280),
  Edit("accountedit", 280, false),
  Label("passtext", 180, 346, 190, 40, "submit_password"),
  Box("passeditbox", 340),
  Edit("passedit", 340, true),
  Button { name = "remember", x = 680, y = 340, type = kToggle,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           Label("label", 0, 0, kMax, kMax, "submit_remember", 20, Color(255, 255, 255)) },
  Small("submittoserver", 260, 430, "submit_send"),
  Small("submitcancel", 560, 430, "submit_cancel"),
  Label("submitconnect", 180, 250, 600, 60, "submit_connecting", 30),
  Label("submiterror", 180, 200, 600, 120, "", 24, Color(170, 20, 20)),
  Small("submiterrorok", 410, 430, "ok"),
}
