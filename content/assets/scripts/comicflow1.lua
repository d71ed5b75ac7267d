-- Comic 1, written by tools/make-sample-level.py: the comic window
-- "ComicFlow1" over the whole screen loads its pictures by its own name
-- and moves its captions (its text children) with them; "previous" and
-- "next" scroll it a panel at a time (the window shows and hides them),
-- "continue" goes on to the next screen.
if PlayComicMusic then PlayComicMusic() end
MakeDialog {
  name = "comicflow1",
  ComicWindow { name = "ComicFlow1", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "caption0", x = 20, y = 40, w = 440, h = 60, label = "comicCaption1_0",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption1", x = 500, y = 40, w = 440, h = 60, label = "comicCaption1_1",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption2", x = 980, y = 40, w = 440, h = 60, label = "comicCaption1_2",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption3", x = 1460, y = 40, w = 440, h = 60, label = "comicCaption1_3",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption4", x = 1940, y = 40, w = 440, h = 60, label = "comicCaption1_4",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption5", x = 2420, y = 40, w = 440, h = 60, label = "comicCaption1_5",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption6", x = 2900, y = 40, w = 440, h = 60, label = "comicCaption1_6",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption7", x = 3380, y = 40, w = 440, h = 60, label = "comicCaption1_7",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption8", x = 3860, y = 40, w = 440, h = 60, label = "comicCaption1_8",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption9", x = 4340, y = 40, w = 440, h = 60, label = "comicCaption1_9",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
    Text { name = "caption10", x = 4820, y = 40, w = 440, h = 60, label = "comicCaption1_10",
           font = { "__DEFAULT", 28, Color(20, 20, 20) } },
  },
  Button { name = "previous", x = 20, y = 560, graphics = { "comics/button_previous" },
           command = function() ScrollLeft() end },
  Button { name = "next", x = 1016, y = 560, graphics = { "comics/button_next" },
           command = function() ScrollRight() end },
  Button { name = "continue", x = 518, y = 560, graphics = { "comics/button_continue" },
           command = function() SwapToModal("scripts/metamap.lua") end },
}
