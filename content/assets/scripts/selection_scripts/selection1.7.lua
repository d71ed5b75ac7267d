-- The planning screen of level 1.7, written by tools/make-sample-level.py:
-- the screen every level shares, with this wedding's right picture a row.
gPlanningRight = { 1, 2, 1 }
dofile("scripts/selection_scripts/planning.lua")
