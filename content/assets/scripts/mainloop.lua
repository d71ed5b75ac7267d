-- The sample content's screen flow, written by tools/make-sample-level.py
-- and run by the enter routine: a default style for every window, the
-- listener the game calls every frame, then the first screen, which stays
-- up until it is closed: the game's main menu, or, where no main menu
-- exists (the engine's own shell runs this content without the game), the
-- engine's first screen. The file returns the function the window script
-- runs as its coroutine; the screens block inside it while they wait for
-- messages.
SetDefaultStyle {
  font = { "__DEFAULT", 28, Color(92, 40, 60) },
  flags = kHAlignCenter + kVAlignCenter,
}

-- Run by the game every frame: the promotions' listener. The sample content
-- shows no promotion, so there is nothing to follow.
function UpdatePromoListener()
end

return function()
  if MainMenu then
    DoMainWindow("scripts/mainmenu.lua")
  else
    DoMainWindow("scripts/firstscreen.lua")
  end
end
