// The design units per logical unit, shared by the game's layout (TUnit) and
// the promotion windows, which reach it here because they cannot include the
// game.
//
// Any thread. Configuration read: none.
#pragma once

// Always 1.
float TUnitGetLogicalUnitScale();
