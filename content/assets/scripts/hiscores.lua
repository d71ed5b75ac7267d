-- The high scores, written by tools/make-sample-level.py and opened from
-- the main menu: the window ("HiscoreWindow") shows the local table of the
-- current game mode (story or arcade, named by "gamemode" between the two
-- buttons that switch it) or the global table of a server category, five
-- rows at a time on the panel "leftpanel" (which stands further right when
-- only local scores are kept). The buttons on the right switch the table,
-- the game mode and the category and scroll; "submit" opens
-- "scripts/hiscoresubmit.lua", "moreinfo" the page about the scores,
-- "scripts/hiscoreinfo.lua"; "back" returns to the main menu. The window
-- decides which of its buttons and texts show (the server's tables,
-- sending and the notes on sending only where a score server is set up);
-- its parts stand in a band centred on the screen.
local function Label(name, x, y, w, h, label, size, colour)
  return Text { name = name, x = x, y = y, w = w, h = h, label = label or "",
                font = { "__DEFAULT", size or 26, colour or Color(92, 40, 60) } }
end

local function Wide(name, x, y, label, command)
  return Button { name = name, x = x, y = y, command = command,
                  graphics = { "images/button_up", "images/button_down", "images/button_over" },
                  Label("label", 0, 0, kMax, kMax, label, 26, Color(255, 255, 255)) }
end

local function Small(name, x, y, label)
  return Button { name = name, x = x, y = y,
                  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                  Label("label", 0, 0, kMax, kMax, label, 26, Color(255, 255, 255)) }
end

local function Row(r)
  local y = 70 + (r - 1) * 56
  return Group {
    Label("name" .. r, 20, y, 330, 50, "", 26, Color(255, 255, 255)),
    Label("score" .. r, 360, y, 160, 50, "", 26, Color(255, 240, 160)),
  }
end

MakeDialog {
  name = "hiscores",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  HiscoreWindow { name = "hiscore", x = kCenter, y = 0, w = 1040, h = kMax,
    Window { name = "leftpanel", x = 0, y = 40, w = 540, h = 420,
      Bitmap { name = "panel", x = 0, y = 0, image = "ui/hiscores/panel" },
      -- The panel is dark: its titles are light.
      Label("local", 20, 10, 500, 50, "hiscore_local", 32, Color(255, 236, 190)),
      Label("global", 20, 10, 500, 50, "hiscore_global", 32, Color(255, 236, 190)),
      Label("topplayers", 20, 10, 500, 50, "hiscore_topplayers", 32, Color(255, 236, 190)),
      Label("category", 20, 350, 500, 50, "", 26, Color(255, 236, 190)),
      Row(1), Row(2), Row(3), Row(4), Row(5),
    },
    -- The local table's notes, one a line under the panel and clear of
    -- "back" below them.
    Label("eligible", 0, 466, 540, 30, "hiscore_eligible", 22),
    Label("eligible_no_astrix", 0, 466, 540, 30, "hiscore_eligible_anon", 22),
    Label("highscoresasterisk", 0, 496, 540, 30, "hiscore_asterisk", 20),
    Label("info", 0, 526, 540, 30, "hiscore_info", 20),
    Label("server", 0, 470, 540, 40, "hiscore_server", 24),
    Label("error", 0, 470, 540, 80, "", 22, Color(170, 20, 20)),
    Label("congratulations", 0, 470, 540, 40, "hiscore_congratulations", 24),
    Label("dnq", 0, 470, 540, 40, "hiscore_dnq", 24),
    Label("yourrank", 0, 510, 540, 40, "", 24),
    Label("yourrankglobalinfo", 0, 510, 540, 40, "hiscore_rankinfo", 20),
    Label("rankvalue", 0, 550, 540, 40, "", 20),
    Wide("view", 700, 40, "hiscore_view"),
    Wide("viewlocal", 700, 40, "hiscore_viewlocal"),
    Wide("submit", 700, 130, "hiscore_submit"),
    Wide("moreinfo", 700, 220, "hiscore_moreinfo", function() DoModal("scripts/hiscoreinfo.lua") end),
    -- The table's game mode between the buttons that switch it.
    Small("gamemodeleft", 600, 310, "hiscore_left"),
    Label("gamemode", 740, 310, 160, 56, "", 28),
    Small("gamemoderight", 900, 310, "hiscore_right"),
    Small("categoryleft", 600, 380, "hiscore_left"),
    Small("categoryright", 900, 380, "hiscore_right"),
    Small("scrollup", 600, 450, "hiscore_up"),
    Small("scrolldown", 900, 450, "hiscore_down"),
  },
  Button { name = "back", x = 20, y = 560,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() PopModal("hiscores") end,
           Label("label", 0, 0, kMax, kMax, "ok", 28, Color(255, 255, 255)) },
}
