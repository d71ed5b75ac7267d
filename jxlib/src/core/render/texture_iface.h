// What the renderer calls of textures: the texture family and the GL side of
// a texture's storage, from the texture code.
#pragma once

#include "core/texture/proxytexture.h"
#include "core/texture/surfacetexture.h"
#include "core/texture/texture.h"
#include "core/texture/texturedata.h"
