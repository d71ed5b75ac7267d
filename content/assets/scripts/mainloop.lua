-- The sample content's screen flow, run by the enter routine: a default
-- style for every window, then the first screen, which stays up until it
-- is closed. The file returns the function the window script runs as its
-- coroutine; the screens block inside it while they wait for messages.
SetDefaultStyle {
  font = { "__DEFAULT", 28, Color(92, 40, 60) },
  flags = kHAlignCenter + kVAlignCenter,
}

return function()
  DoMainWindow("scripts/firstscreen.lua")
end
