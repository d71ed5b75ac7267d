-- The planning screen of level 2.8, written by tools/make-sample-level.py:
-- the screen every level shares, with this wedding's right picture a row.
gPlanningRight = { 0, 0, 2 }
dofile("scripts/selection_scripts/planning.lua")
