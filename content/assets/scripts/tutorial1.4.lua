-- The tutorial of level 1.4, written by tools/make-sample-level.py and run by
-- the level's file (scripts/game1.4.lua) after its floor and guests. The
-- start action runs twice (when the level is made and when it loads), so it
-- only sets switches and shows the welcome box again.

local function Note(name) gTutorialPath = (gTutorialPath or "") .. name .. ";" end

-- The one chair the first guest may take, which "tutorialDrag" names.
local SEAT_CHAIR, SEAT_TABLE = 0, 1

-- Where the tutorial's boxes stand. The welcome shows beside the planner's
-- opening talk, which takes the bottom of the screen, so it stands at the
-- top for its few seconds; the others stand at the bottom, where the talk
-- was, so that the couple behind the head table stay in sight, and the
-- speech bubble a little to the right, clear of the guest the hand shows.
local TOP_X, TOP_Y = 180, 20
local BOTTOM_X, BOTTOM_Y = 190, 470
local BUBBLE_X, BUBBLE_Y = 300, 460

local function HoldEverything()
  PauseRequests()
  PauseWaitress()
  PauseCook()
  PauseDishBin()
  PauseWine()
  PauseChampagne()
  PauseCoupleRequest()
  PauseGuestTolerance()
  PauseServerPickup()
  LockDroppingInChairs()
  DisableTouchDown()
  RestrictSeatingToSpecificChairAndTableNumbers(SEAT_CHAIR, SEAT_TABLE)
end

local function ReleaseEverything()
  UnpauseRequests()
  UnpauseSeating()
  UnpauseWaitress()
  UnpauseCook()
  UnpauseDishBin()
  UnpauseWine()
  UnpauseChampagne()
  UnpauseCoupleRequest()
  UnpauseGuestTolerance()
  UnpauseServerPickup()
  ServerCanPickUpAnything()
  UnlockDroppingInChairs()
  EnableTouchDown()
  TurnOffRestrictedSeating()
  SetShowGiftBoxHighlight(false)
  HideArrows()
  HideTutorialHand()
end

TutorialSteps = {
  start = {
    action = function()
      Note("start")
      HoldEverything()
      HideArrows()
      SetTextBoxType("textBox")
      TextBox(TOP_X, TOP_Y, "tutorialWelcome", 3000)
      PlaceArrowDirection(200, 430, "right")
    end,
    triggers = {
      { condition = "TEXTBOX_TIMEUP", next = "pickGuest" },
      { condition = "CLOSE_BRISEL_TALK_BUBBLE", next = "pickGuest" },
    },
  },
  pickGuest = {
    action = function()
      Note("pickGuest")
      HideArrows()
      EnableTouchDown()
      SetTextBoxType("speechBubble")
      TextBoxWithDelay(BUBBLE_X, BUBBLE_Y, "tutorialPickGuest", 600000, 500)
      PlaceTutorialHand(140, 520, 300, 330)
    end,
    triggers = {
      { condition = "GUEST_CLICKED", next = "overChair" },
    },
  },
  overChair = {
    action = function()
      Note("overChair")
      HideTutorialHand()
      UnlockDroppingInChairs()
      SetTextBoxType("textBox")
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialDrag", 0)
    end,
    triggers = {
      { condition = "GUEST_OVER_CHAIR", next = "dropGuest" },
      { condition = "IS_KICKEDOUT", next = "pickGuest" },
    },
  },
  dropGuest = {
    action = function()
      Note("dropGuest")
    end,
    triggers = {
      { condition = "IS_SEATED_CORRECTLY", next = "seated" },
      { condition = "IS_SEATED_INCORRECTLY", next = "seated" },
      { condition = "IS_SEATED", next = "seated" },
    },
  },
  seated = {
    action = function()
      Note("seated")
      TurnOffRestrictedSeating()
      PauseSeatingAfterDelay(500)
      SetShowGiftBoxHighlight(true)
      RestrictServerPickUpToGiftsOnly()
      PlaceArrowEntity("GUEST")
      PlaceArrowEntity("BRISEL")
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialPlanner", 0)
    end,
    triggers = {
      { condition = "WAITRESS_SELECTED", parameter = "PLANNER", next = "server" },
      { condition = "MOOD_BOOST", next = "extras" },
    },
  },
  server = {
    action = function()
      Note("server")
      HideArrows()
      UnpauseWaitress()
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialServer", 0)
    end,
    triggers = {
      { condition = "WAITRESS_SELECTED", parameter = "SERVER", next = "finish" },
    },
  },
  finish = {
    action = function()
      Note("finish")
      ReleaseEverything()
      TextBox(BOTTOM_X, BOTTOM_Y, "tutorialDone", 3000)
    end,
    triggers = {
      { condition = "TEXTBOX_TIMEUP", next = "finished" },
    },
  },
  finished = {
    action = function()
      Note("finished")
      HideTextBox()
    end,
  },
  extras = {
    action = function()
      Note("extras")
      RestrictServerPickUpToAppetizersOnly()
      RestrictServerPickUpToDinnersOnly()
      RestrictServerPickUpToCakeOnly()
      RestrictSeatingToSpecificChairNumber(1)
      PauseSeating()
      PlaceArrow(480, 300)
      PlaceArrowEntity("ITEM")
      PlaceArrowEntity("GIFT")
      PlaceArrowEntity("MUSIC")
      PlaceArrowEntity("LOVESICK_MAN")
      PlaceArrowEntity("LOVESICK_WOMAN")
      StartCoupleRequest(0, 5)
      StartDisasterEvent()
    end,
    triggers = {
      { condition = "REQUEST_DESIRE", parameter = "WANT_GIFT", next = "server" },
      { condition = "ITEM_CREATED", parameter = "BONUS_MUSIC", next = "server" },
      { condition = "ITEM_PICKEDUP", parameter = "BONUS_GIFT", next = "server" },
      { condition = "ITEM_DELIVERED", parameter = "BONUS_GIFT", next = "server" },
      { condition = "IS_RESEATED", next = "server" },
      { condition = "IS_RESEATED_CORRECTLY", next = "server" },
      { condition = "IS_RESEATED_INCORRECTLY", next = "server" },
      { condition = "FAVOR_COLLECTED", next = "server" },
      { condition = "FAVOR_LOCATED", next = "server" },
      { condition = "WRAPPING_STATION", next = "server" },
      { condition = "BRISEL_EVENT_STARTED", parameter = "DISASTER", next = "server" },
      { condition = "BRISEL_EVENT_SOLVED", parameter = "LOVESICK_PAIR", next = "server" },
    },
  },
}
