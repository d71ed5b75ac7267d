/*
 * Fetches the current renderer's unit vertex set, null without a renderer, and names a texture by
 * its serial, 0 for none.
 */
#include "core/texture/texturedata.h"

#include "core/render/gles/rendererimpl.h"
#include "core/render/renderer.h"

namespace CV52 {

TVertexSet* TTextureData::GetUnitTextureVertexSet() {
  TRenderer* renderer = TRenderer::Peek();
  return renderer ? renderer->GetImpl()->GetUnitTextureVertexSet() : nullptr;
}

str TTextureData::RawTextureHandle(TTexture* texture) {
  return str::getFormatted("%x:tex:r", texture ? texture->GetSerial() : 0u);
}

}  // namespace CV52
