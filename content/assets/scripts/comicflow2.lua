-- Comic 2, written by tools/make-sample-level.py: the comic window
-- "ComicFlow2" over the whole screen loads its pictures by its own name
-- and moves its captions (its text children) with them; "previous" and
-- "next" scroll it a panel at a time (the window shows and hides them),
-- "continue" goes on to the next screen.
if PlayComicMusic then PlayComicMusic() end
MakeDialog {
  name = "comicflow2",
  ComicWindow { name = "ComicFlow2", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "caption0", x = 20, y = 40, w = 520, h = 60, label = "comicCaption2_0",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption1", x = 580, y = 40, w = 520, h = 60, label = "comicCaption2_1",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption2", x = 1140, y = 40, w = 520, h = 60, label = "comicCaption2_2",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption3", x = 1700, y = 40, w = 520, h = 60, label = "comicCaption2_3",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption4", x = 2260, y = 40, w = 520, h = 60, label = "comicCaption2_4",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption5", x = 2820, y = 40, w = 520, h = 60, label = "comicCaption2_5",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
  },
  Button { name = "previous", x = 20, y = 560, graphics = { "comics/button_previous" },
           command = function() ScrollLeft() end },
  Button { name = "next", x = 1016, y = 560, graphics = { "comics/button_next" },
           command = function() ScrollRight() end },
  Button { name = "continue", x = 518, y = 560, graphics = { "comics/button_continue" },
           command = function() PopModal("comicflow2") SwapToModal("scripts/metamap.lua") end },
}
