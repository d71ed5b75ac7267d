-- The boost menu, opened over the level by the HUD's boost button, which
-- has paused the level first. It shows the dance-floor boost: its picture,
-- what it does and how many the player owns, and offers only what can be
-- done now:
--   "use"   while the player owns one and the level allows a boost (a guest
--           is in the room and none was used in this wedding): the menu
--           closes, the level resumes and the boost is spent;
--   "take"  while the free boost is offered: the player is given it (the
--           menu closes and the level resumes);
--   "back"  always: the menu closes and the level resumes, nothing spent.
-- With none owned and none offered it says so. There is no shop: boosts
-- are never sold here.
-- Everything lies on the panel, in the panel's own coordinates.
local kMenuName = "gameplayboostsmenu"
-- The external identifier of the dance-floor boost: its part from
-- "currency" on names the boost in "gameplayboosts.json".
local kDanceFloorBoost = "org.corvane.weddingplanner.currency.boost.dancefloor"

local owned = GetBoostCount(kDanceFloorBoost)
local usable = owned > 0 and BoostButtonAllowed()
local offered = OfferFreeBoost()

local status = ""
if offered then
  status = "boostsFreeOffer"
elseif owned == 0 then
  status = "boostsNone"
elseif not usable then
  status = "boostsNotNow"
end

local kInk = Color(70, 40, 90)
local panel = {
  name = "panel", x = kCenter, y = kCenter, image = "ui/boosts/panel",
  -- On the ribbon across the panel's top.
  Text { name = "title", x = 120, y = 4, w = 360, h = 36, label = "boostsMenuTitle", flags = kHAlignCenter + kVAlignCenter,
         font = { "__DEFAULT", 28, Color(255, 255, 255) } },
  Bitmap { name = "picture", x = 50, y = 70, image = "ui/boosts/dancefloor" },
  Text { name = "name", x = 190, y = 66, w = 370, h = 40, label = "boostDanceFloorName", flags = kVAlignCenter,
         font = { "__DEFAULT", 30, kInk } },
  Text { name = "what", x = 190, y = 106, w = 370, h = 60, label = "boostDanceFloorWhat",
         flags = kHAlignLeft + kVAlignCenter, font = { "__DEFAULT", 22, kInk } },
  Text { name = "owned", x = 190, y = 166, w = 370, h = 32, label = "#" .. GetString("boostsOwned", owned),
         flags = kVAlignCenter, font = { "__DEFAULT", 24, kInk } },
  Text { name = "status", x = 40, y = 214, w = 520, h = 70, label = status,
         flags = kHAlignCenter + kVAlignCenter, font = { "__DEFAULT", 24, kInk } },
}

-- The buttons that apply, side by side and centred along the panel's foot.
local buttons = {}
if usable then
  table.insert(buttons, { name = "use", label = "boostsUse", command = function()
    -- Resumed before it is closed by name: the level takes the focus and
    -- answers every message it is sent, a close message included. The boost
    -- is spent once the level runs again.
    Resume()
    PopModal(kMenuName)
    UseBoost(kDanceFloorBoost)
    RefreshBoostButton()
  end })
end
if offered then
  -- Closes the menu, refreshes the boost button and resumes the level.
  table.insert(buttons, { name = "take", label = "boostsTakeFree",
                          command = function() AwardFreeBoost(kDanceFloorBoost) end })
end
table.insert(buttons, { name = "back", label = "boostsBack", default = true, command = function()
  Resume()
  PopModal(kMenuName)
end })

local kButtonWidth, kGap = 140, 30
local x = (600 - (#buttons * kButtonWidth + (#buttons - 1) * kGap)) / 2
for _, b in ipairs(buttons) do
  table.insert(panel, Button { name = b.name, x = x, y = 308, default = b.default,
                               graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
                               command = b.command,
                               Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = b.label,
                                      font = { "__DEFAULT", 26, Color(255, 255, 255) } } })
  x = x + kButtonWidth + kGap
end

MakeDialog {
  name = kMenuName,
  GameplayBoostsMenu { name = "GameplayBoostsMenu", x = 0, y = 0, w = kMax, h = kMax,
    ScreenFade { name = "fade", x = 0, y = 0, w = kMax, h = kMax },
    Bitmap(panel) },
}
SetFade(0.5)
