-- The wedding's invitation before a story level (the arcade's card below
-- stands in its place in the arcade): the card with the level
-- number, the couple's names, the goal and expert goal and up to three
-- clues, which the invitation window ("InvitationWindow") fills in itself;
-- the couple's photo ("InvitationPhoto", drawn in screen coordinates, so it
-- covers the screen); the heroine sliding in ("slidingBrisel") with her
-- bubble beside her; a button on to the planning and, at the first wedding
-- (1.1) only, one that skips it; and one back to the main menu in the top
-- right corner, above her bubble, where her slide in does not pass under it.
-- It is put in place of another screen (SwapToModal), on a modal of no
-- size: the backdrop gives the modal the screen's size. Positions are
-- device pixels of the 1136 x 640 screen the sample content is laid out for.
-- The device's numbers are its portrait ones: the screen lies across.
local screenWidth, screenHeight = kDeviceScreenWidth or 1136, kDeviceScreenHeight or 640
if screenWidth < screenHeight then screenWidth, screenHeight = screenHeight, screenWidth end

-- The way back to the main menu, in the top right corner: every screen over
-- the menu closes, the level's screens below the invitation among them when
-- a wedding led on to the next one.
local function BackToMenuButton()
  return Button { name = "menu", x = screenWidth - 160, y = 2,
                  graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                  command = function() ReturnToMainMenu() end,
                  Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "invitationMenu",
                         font = { "__DEFAULT", 28, Color(255, 255, 255) } } }
end

-- In the arcade (the main menu's gEndlessReception holds the venue of its
-- endless reception) the card is the reception's: what it is, its one
-- upgrade, how the night ends and where the score goes; "start" opens the
-- reception in this screen's place, and "menu" goes back. The main menu
-- opens it (DoModal), and an ended reception puts it in its own place, so
-- the reception is offered again.
if gEndlessReception then
  local function CardText(name, y, h, size)
    return Text { name = name, x = 30, y = y, w = 500, h = h, label = name,
                  font = { "__DEFAULT", size, Color(60, 40, 20) } }
  end
  MakeDialog {
    name = "invitation",
    Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
    Bitmap { name = "card", x = 40, y = 30, image = "ui/invitation/card",
      Text { name = "title", x = 30, y = 60, w = 500, h = 50, label = "endlessTitle",
             font = { "__DEFAULT", 36, Color(120, 36, 60) } },
      CardText("endlessAbout", 130, 130, 24),
      CardText("endlessUpgrade", 280, 100, 24),
      CardText("endlessEnd", 400, 130, 24) },
    Button { name = "start", x = 860, y = 440, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               SetCurrentVenue(gEndlessReception)
               SetCurrentLevel(0)
               SwapToModal("scripts/maingamewindow.lua")
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "endlessStart",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    BackToMenuButton(),
  }
  return
end

local children = {
  name = "invitationWindow", x = 0, y = 0, w = screenWidth, h = screenHeight,
  Bitmap { name = "card", x = 40, y = 30, image = "ui/invitation/card",
    -- Right of the roses in the card's corner.
    Text { name = "level_caption", x = 60, y = 16, w = 124, h = 40, label = "invitationLevel",
           font = { "__DEFAULT", 28, Color(120, 36, 60) } },
    Text { name = "level_number", x = 184, y = 16, w = 90, h = 40, label = "",
           font = { "__DEFAULT", 28, Color(120, 36, 60) } },
    Text { name = "bride_and_groom_name", x = 20, y = 180, w = 360, h = 40, label = "",
           font = { "__DEFAULT", 26, Color(60, 40, 20) } },
    Text { name = "goal_caption", x = 20, y = 240, w = 140, h = 36, label = "invitationGoal",
           font = { "__DEFAULT", 24, Color(60, 40, 20) } },
    Text { name = "goal_value", x = 160, y = 240, w = 120, h = 36, label = "",
           font = { "__DEFAULT", 24, Color(60, 40, 20) } },
    Text { name = "expert_caption", x = 20, y = 280, w = 140, h = 36, label = "invitationExpert",
           font = { "__DEFAULT", 24, Color(60, 40, 20) } },
    Text { name = "expert_value", x = 160, y = 280, w = 120, h = 36, label = "",
           font = { "__DEFAULT", 24, Color(60, 40, 20) } },
    Bitmap { name = "bullet0_image", x = 20, y = 352, image = "ui/invitation/bullet" },
    Text { name = "clue0", x = 50, y = 340, w = 480, h = 40, label = "",
           font = { "__DEFAULT", 22, Color(60, 40, 20) } },
    Bitmap { name = "bullet1_image", x = 20, y = 412, image = "ui/invitation/bullet" },
    Text { name = "clue1", x = 50, y = 400, w = 480, h = 40, label = "",
           font = { "__DEFAULT", 22, Color(60, 40, 20) } },
    Bitmap { name = "bullet2_image", x = 20, y = 472, image = "ui/invitation/bullet" },
    Text { name = "clue2", x = 50, y = 460, w = 480, h = 40, label = "",
           font = { "__DEFAULT", 22, Color(60, 40, 20) } } },
  InvitationPhoto { name = "photo", x = 0, y = 0, w = screenWidth, h = screenHeight },
  Bitmap { name = "brisel_bubble", x = 790, y = 60, image = "ui/wedding_planning/bubble" },
  Text { name = "brisel_speech", x = 800, y = 70, w = 280, h = 120, label = "",
         font = { "__DEFAULT", 24, Color(60, 40, 60) } },
  SlidingBriselWindow { name = "slidingBrisel", x = 0, y = 0, w = screenWidth, h = screenHeight },
  -- The buttons stand right of the heroine once she has slid in: her
  -- skirt reaches 850 pixels across at its hem.
  Button { name = "plan", x = 860, y = 440, default = true,
           graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
           command = function() FinishInvitation() end,
           Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "invitationPlan",
                  font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
  BackToMenuButton(),
}
if GetCurrentVenue() == 1 and GetCurrentLevel() == 0 then
  table.insert(children, Button { name = "skip", x = 860, y = 540,
    graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
    command = function() SkipWeddingPlanningStage() end,
    Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "invitationSkip",
           font = { "__DEFAULT", 28, Color(255, 255, 255) } } })
end

MakeDialog {
  name = "invitation",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  InvitationWindow(children),
}
