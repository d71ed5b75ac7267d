-- The planning screen of level 11.1, written by tools/make-sample-level.py:
-- the screen every level shares, with this wedding's right picture a row.
gPlanningRight = { 2, 0, 1 }
dofile("scripts/selection_scripts/planning.lua")
