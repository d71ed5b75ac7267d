// The draw state textures read lives with the sprite scene graph that
// composes it; this header stays so texture code keeps its include.
#pragma once

#include "core/sprite/draw_state.h"
