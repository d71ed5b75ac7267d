-- Comic 11, written by tools/make-sample-level.py: the comic window
-- "ComicFlow11" over the whole screen loads its pictures by its own name
-- and moves its captions (its text children) with them; "previous" and
-- "next" scroll it a panel at a time (the window shows and hides them),
-- "continue" goes on to the next screen.
if PlayComicMusic then PlayComicMusic() end
MakeDialog {
  name = "comicflow11",
  ComicWindow { name = "ComicFlow11", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "caption0", x = 20, y = 40, w = 1096, h = 60, label = "comicCaption11_0",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
  },
  Button { name = "previous", x = 20, y = 560, graphics = { "comics/button_previous" },
           command = function() ScrollLeft() end },
  Button { name = "next", x = 1016, y = 560, graphics = { "comics/button_next" },
           command = function() ScrollRight() end },
  Button { name = "continue", x = 518, y = 560, graphics = { "comics/button_continue" },
           command = function() SwapToModal("scripts/invitation.lua") end },
}
