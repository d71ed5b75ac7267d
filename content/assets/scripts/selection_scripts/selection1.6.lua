-- The planning screen of level 1.6, written by tools/make-sample-level.py:
-- the screen every level shares, with this wedding's right picture a row.
gPlanningRight = { 0, 2, 0 }
dofile("scripts/selection_scripts/planning.lua")
