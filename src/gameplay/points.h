// Whole-number points of the level compared, as the paths of its moving
// sprites compare them: the engine's TPoint has no equality of its own.
//
// Configuration read: none.
#pragma once

#include "base/math.h"

inline bool Same(const CV52::TPoint& a, const CV52::TPoint& b) { return a.x == b.x && a.y == b.y; }
