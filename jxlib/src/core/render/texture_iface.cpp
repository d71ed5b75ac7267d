// The renderer reaches textures only through texture_iface.h; the classes
// live in core/texture/.
#include "core/render/texture_iface.h"
