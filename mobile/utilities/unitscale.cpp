/*
 * A constant scale of one: a size multiplied or divided by it stays unchanged.
 */
#include "mobile/utilities/unitscale.h"

float TUnitGetLogicalUnitScale() { return 1.0f; }
