/*
 * Presents a rectangle of a bigger texture as a texture with a name of its own. Create turns the
 * rectangle into fractions of the backing's storage, which GetUV answers; DrawSprite works in
 * pixels instead, shifting the source rectangle into the window and passing the draw on. Where the
 * window is stored turned, width and height trade places and the draw carries kRotatedStorage.
 */
#include "core/texture/proxytexture.h"

#include <string>

#include "core/texture/surfacetexture.h"

namespace CV52 {

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const str& name, const TRect& rect,
                                                     const std::shared_ptr<TTexture>& backing, bool rotated) {
  if (!backing) return nullptr;
  auto proxy = std::make_shared<TProxyTexture>();
  const std::string n = name.get_utf8();
  const size_t q = n.find('?');
  // Only the options after the question mark count: "a?norotate" sets the flag, "norotate.png"
  // does not.
  proxy->mNoRotate = q != std::string::npos && n.find("norotate", q) != std::string::npos;
  proxy->mBacking = backing;
  // The window is in the backing's storage; a backing with no surface behind
  // it (or one without storage, its load failed) gives an empty window, so
  // the proxy draws nothing instead of dividing by zero.
  uint32_t sw = 0, sh = 0;
  if (std::shared_ptr<TSurfaceTexture> surface = backing->GetCast<TSurfaceTexture>()) {
    // This loads a backing not loaded yet.
    const auto size = surface->GetInternalSize();
    sw = size.first;
    sh = size.second;
  }
  proxy->mRect = rect;
  if (sw && sh) {
    // Storage of 256 x 128 and a rectangle (64, 32, 128, 96) give offsets 0.25 and 0.25, extents
    // 0.25 and 0.5.
    proxy->mUOffset = static_cast<float>(rect.left) / static_cast<float>(sw);
    proxy->mVOffset = static_cast<float>(rect.top) / static_cast<float>(sh);
    proxy->mUExtent = static_cast<float>(rect.right - rect.left) / static_cast<float>(sw);
    proxy->mVExtent = static_cast<float>(rect.bottom - rect.top) / static_cast<float>(sh);
  } else {
    proxy->mRect = TRect(0, 0, 0, 0);
  }
  proxy->mRotated = rotated;
  if (TAssetManager* manager = TAssetManager::GetInstance()) manager->AddAsset(name, proxy, true);
  proxy->mName = name;
  proxy->SetLoadState(kLoaded);
  return proxy;
}

uint32_t TProxyTexture::GetWidth() {
  const int32_t w = mRotated ? mRect.bottom - mRect.top : mRect.right - mRect.left;
  // An inverted rectangle answers 0 instead of wrapping to a huge unsigned size.
  return w > 0 ? static_cast<uint32_t>(w) : 0u;
}

uint32_t TProxyTexture::GetHeight() {
  const int32_t h = mRotated ? mRect.right - mRect.left : mRect.bottom - mRect.top;
  return h > 0 ? static_cast<uint32_t>(h) : 0u;
}

void TProxyTexture::DrawSprite(const TDrawSpec& spec) {
  if (!mBacking || GetWidth() == 0 || GetHeight() == 0) return;
  TDrawSpec copy = spec;
  if (spec.mFlags & TDrawSpec::kUseSourceRect) {
    TRect r = spec.mSourceRect;
    // The window at (100, 200) turns a source (10, 0, 20, 5) into (0, 10, 5, 20), then (100, 210,
    // 105, 220).
    if (mRotated) r = TRect(r.top, r.left, r.bottom, r.right);
    copy.mSourceRect = TRect(r.left + mRect.left, r.top + mRect.top, r.right + mRect.left, r.bottom + mRect.top);
  } else {
    copy.mSourceRect = mRect;
  }
  copy.mFlags |= TDrawSpec::kUseSourceRect;
  if (mRotated) copy.mFlags |= TDrawSpec::kRotatedStorage;
  mBacking->DrawSprite(copy);
}

void TProxyTexture::GetRenderVerts(const TDrawSpec& spec, TVec2* corners, TVec2* uv) {
  if (!mRotated) {
    TTexture::GetRenderVerts(spec, corners, uv);
    return;
  }
  TDrawSpec copy = spec;
  copy.mFlags |= TDrawSpec::kRotatedStorage;
  TTexture::GetRenderVerts(copy, corners, uv);
}

bool TProxyTexture::GetUV(float* uv, bool* rotated) {
  if (uv) {
    uv[0] = mUOffset;
    uv[1] = mVOffset;
    uv[2] = mUExtent;
    uv[3] = mVExtent;
  }
  if (rotated) *rotated = mRotated;
  return true;
}

}  // namespace CV52
