-- The level-end dialog, opened by a finished level over its screen
-- ("DoModal('scripts/outro.lua')"). The dialog window ("OutroWindow")
-- covers the screen and fills in its named children itself: the level
-- number, the two scores counting up, the winning or losing text (one
-- speaker in "dialogBody", or the planner and the server each in their own
-- line of "pemmaDialogBody"), the pictures beside it and the expert badge;
-- it draws the three stars, their rays and bursts over them. A won
-- wedding has one way on, "continue": it tells the level that the dialog
-- has finished and closes it, and the level's next tick hands over to the
-- next screen. A lost one (LevelLost) has two instead: "again" goes the
-- same way, which for a lost level is the same wedding's invitation once
-- more, and "map" leaves the wedding for the venue map, which takes the
-- level's place as the map does after a venue's last wedding. An endless
-- reception's end shows the reception's own texts (below) and keeps its
-- one way on, back to the reception's card.
-- The panel lies in the screen's centre, the stars' row (design units 372
-- to 588 across, 140 down) on its upper part.
MakeDialog {
  name = "outro",
  OutroWindow { name = "outroWindow", x = 0, y = 0, w = kMax, h = kMax,
    Bitmap { name = "panel", x = kCenter, y = 20, image = "ui/outro/panel",
      -- "Level" and its number side by side on the ribbon across the
      -- panel's top (a fifth to four fifths of its width, 44 high), light
      -- on its red.
      Text { name = "level_caption", x = 150, y = 4, w = 166, h = 36, label = "outroLevel",
             flags = kHAlignRight + kVAlignCenter, font = { "__DEFAULT", 26, Color(255, 246, 230) } },
      Text { name = "level_number", x = 326, y = 4, w = 160, h = 36, label = "",
             flags = kVAlignCenter, font = { "__DEFAULT", 26, Color(255, 246, 230) } },
      -- An endless reception's end (the arcade, while the main menu's
      -- gEndlessReception is set): its name on the ribbon and why the night
      -- ended in the body, in place of the level's number and texts; shown
      -- below.
      Text { name = "endless_caption", x = 150, y = 4, w = 336, h = 36, label = "endlessTitle",
             font = { "__DEFAULT", 26, Color(255, 246, 230) } },
      Text { name = "endless_over", x = 150, y = 250, w = 340, h = 200, label = "endlessOver",
             font = { "__DEFAULT", 22, Color(40, 40, 40) } },
      Bitmap { name = "expertBadge", x = 520, y = 14, image = "ui/outro/expert_badge" },
      Text { name = "yourscore_caption", x = 20, y = 160, w = 200, h = 32, label = "outroYourScore",
             font = { "__DEFAULT", 24, Color(60, 40, 20) } },
      Text { name = "yourscore_value", x = 220, y = 160, w = 140, h = 32, label = "",
             font = { "__DEFAULT", 24, Color(60, 40, 20) } },
      Text { name = "totalscore_caption", x = 20, y = 196, w = 200, h = 32, label = "outroTotalScore",
             font = { "__DEFAULT", 24, Color(60, 40, 20) } },
      Text { name = "totalscore_value", x = 220, y = 196, w = 140, h = 32, label = "",
             font = { "__DEFAULT", 24, Color(60, 40, 20) } },
      Bitmap { name = "leftImage", x = 20, y = 250, image = "ui/outro/brisel_talk" },
      Bitmap { name = "rightImage", x = 500, y = 250, image = "ui/outro/brisel_goal" },
      Text { name = "dialogBody", x = 150, y = 250, w = 340, h = 200, label = "",
             font = { "__DEFAULT", 22, Color(40, 40, 40) } },
      Bitmap { name = "pemmaDialogBody", x = 150, y = 250, image = "ui/outro/speech",
        Text { name = "briselSpeechText", x = 10, y = 10, w = 320, h = 90, label = "",
               font = { "__DEFAULT", 20, Color(40, 40, 40) } },
        Text { name = "pemmaSpeechText", x = 10, y = 100, w = 320, h = 90, label = "",
               font = { "__DEFAULT", 20, Color(40, 40, 40) } } },
      Button { name = "continue", x = 250, y = 520, default = true,
               graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
               command = function()
                 FinishOutro()
                 CloseWindow("continue")
               end,
               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "continue",
                      font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
      -- A lost wedding's two ways on, side by side where "continue" stands.
      Button { name = "again", x = 150, y = 520, default = true,
               graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
               command = function()
                 FinishOutro()
                 CloseWindow("again")
               end,
               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "outroTryAgain",
                      font = { "__DEFAULT", 24, Color(255, 255, 255) } } },
      Button { name = "map", x = 350, y = 520,
               graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
               command = function()
                 PopModal("outro")
                 SwapToModal("scripts/metamap.lua")
               end,
               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "outroVenueMap",
                      font = { "__DEFAULT", 24, Color(255, 255, 255) } } } } },
}

-- The reception's texts or the wedding's: a reception has no level number,
-- no wedding text and adds nothing to the story's total.
local endless = gEndlessReception ~= nil
local lost = not endless and LevelLost()
SetWindowVisible("continue", not lost)
SetWindowVisible("again", lost)
SetWindowVisible("map", lost)
for _, name in ipairs({ "endless_caption", "endless_over" }) do
  SetWindowVisible(name, endless)
end
if endless then
  for _, name in ipairs({ "level_caption", "level_number", "dialogBody", "pemmaDialogBody", "leftImage",
                          "totalscore_caption", "totalscore_value" }) do
    SetWindowVisible(name, false)
  end
end
