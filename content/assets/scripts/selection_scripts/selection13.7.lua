-- The planning screen of level 13.7, written by tools/make-sample-level.py:
-- the screen every level shares, with this wedding's right picture a row.
gPlanningRight = { 1, 0, 0 }
dofile("scripts/selection_scripts/planning.lua")
