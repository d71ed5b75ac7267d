#include "core/texture/texture.h"

#include <atomic>

#include "core/config.h"
#include "core/render/effect.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/renderer.h"
#include "core/texture/surfacetexture.h"
#include "core/xml.h"

namespace CV52 {

std::map<str, str> TTexture::msTextureFlags;
bool TTexture::mLegacyFlip = false;
int32_t TTexture::mMaxTextureSize = -1;

uint32_t TTexture::NextSerial() {
  static std::atomic<uint32_t> sNext{1};
  return sNext.fetch_add(1);
}

void TTexture::DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags) {
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer || !renderer->In2d()) return;
  TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
  // Asked again only when the configuration changed: a look-up builds
  // strings, and this runs for every sprite drawn at a point.
  static uint32_t sSeen = 0;
  static bool sFix = false;
  if (const uint32_t generation = TConfig::GetGeneration(); generation != sSeen) {
    sFix = TConfig::IsEnabled(str(TConfig::kFixDrawSprite));
    sSeen = generation;
  }
  if (sFix) spec.mBlendMode = 0;
  spec.mMatrix.Rotate(rotation);
  DrawSprite(spec);
}

void TTexture::GetRenderVerts(const TDrawSpec& spec, TVec2* corners, TVec2* uv) {
  const uint32_t F = spec.mFlags;
  float sx, sy, ex, ey, W, H;
  if (F & TDrawSpec::kUseSourceRect) {
    const TRect& r = spec.mSourceRect;
    sx = static_cast<float>(r.left);
    sy = static_cast<float>(r.top);
    ex = static_cast<float>(r.right);
    ey = static_cast<float>(r.bottom);
    W = ex - sx;
    H = ey - sy;
    if (F & TDrawSpec::kRotatedStorage) std::swap(W, H);
  } else {
    sx = sy = 0.0f;
    ex = W = static_cast<float>(GetWidth());
    ey = H = static_cast<float>(GetHeight());
  }
  const TVec2 O = (F & TDrawSpec::kUseCenter) ? TVec2(-spec.mCenter.x, -spec.mCenter.y) : TVec2(-W / 2, -H / 2);
  if (F & TDrawSpec::kRotatedStorage) {
    corners[0] = TVec2(O.x + W, O.y);
    corners[1] = TVec2(O.x + W, O.y + H);
    corners[2] = TVec2(O.x, O.y + H);
    corners[3] = O;
  } else {
    corners[0] = O;
    corners[1] = TVec2(O.x + W, O.y);
    corners[2] = TVec2(O.x + W, O.y + H);
    corners[3] = TVec2(O.x, O.y + H);
  }
  if ((F & TDrawSpec::kMirrorInsideQuad) || mLegacyFlip) {
    if (F & TDrawSpec::kMirrorY) {
      std::swap(corners[0].y, corners[2].y);
      std::swap(corners[1].y, corners[3].y);
    }
    if (F & TDrawSpec::kMirrorX) {
      std::swap(corners[0].x, corners[2].x);
      std::swap(corners[1].x, corners[3].x);
    }
  } else {
    if (F & TDrawSpec::kMirrorY)
      for (int i = 0; i < 4; ++i) corners[i].y = -corners[i].y;
    if (F & TDrawSpec::kMirrorX)
      for (int i = 0; i < 4; ++i) corners[i].x = -corners[i].x;
  }
  // The row vector times the matrix, written out: the same product as
  // TVec2 * TMat3, without a call per corner.
  const float(&m)[3][3] = spec.mMatrix.m;
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i].x, y = corners[i].y;
    corners[i] = TVec2(x * m[0][0] + y * m[1][0] + m[2][0], x * m[0][1] + y * m[1][1] + m[2][1]);
  }
  if (!uv) return;
  // An image that failed to load has no size: its coordinates stay at 0
  // rather than dividing by it.
  const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
  uv[0] = TVec2(w > 0 ? sx / w : 0.0f, h > 0 ? sy / h : 0.0f);
  uv[1] = TVec2(w > 0 ? ex / w : 0.0f, h > 0 ? ey / h : 0.0f);
}

std::shared_ptr<TTexture> TTexture::Get(const str& name) {
  if (TAssetManager* manager = TAssetManager::GetInstance())
    if (std::shared_ptr<TAsset> asset = manager->GetAsset(name))
      if (std::shared_ptr<TTexture> texture = asset->GetCast<TTexture>()) return texture;
  return TSurfaceTexture::Get(name, false);
}

std::shared_ptr<TTexture> TTexture::GetMerged(const str& name, const str& mask) {
  if (TAssetManager* manager = TAssetManager::GetInstance())
    if (std::shared_ptr<TAsset> asset = manager->GetAsset(name + "." + mask))
      if (std::shared_ptr<TTexture> texture = asset->GetCast<TTexture>()) return texture;
  return TSurfaceTexture::GetMerged(name, mask, false);
}

std::shared_ptr<TTexture> TTexture::Create(uint32_t width, uint32_t height, bool alpha, ETextureTypes type,
                                           const str& name) {
  return TSurfaceTexture::Create(width, height, alpha, type, false, true, name);
}

int32_t TTexture::GetMaxTextureSize() {
  if (mMaxTextureSize != -1) return mMaxTextureSize;
  int32_t size = 0;
  if (TRendererImpl* impl = TRendererImpl::msRendererImplInstance)
    size = impl->GetMaxTextureSize();
  else
    size = TGLESTextureData::QueryMaxTextureSize();
  // Without a context GL answers nothing; ask again once there is one.
  if (size > 0) mMaxTextureSize = size;
  return size > 0 ? size : 0;
}

void TTexture::ReadTextureFlagsFile() {
  TXmlDocument doc(str("::assets/textureflags.xml"));
  if (!doc.LoadFile()) return;
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root) return;
  for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const char* name = e->Attribute("name");
    const char* flags = e->Attribute("flags");
    msTextureFlags[str(name ? name : "")] = str(flags ? flags : "");
  }
}

std::shared_ptr<TTexture> GetInvalidTexture() {
  static std::shared_ptr<TTexture> gNullTexture = std::make_shared<TNullTexture>();
  return gNullTexture;
}

TTextureTracker* TTextureTracker::GetInstance() {
  static TNullTextureTracker sTracker;
  return &sTracker;
}

namespace {

void SetEffectBlend(T2dEffect& effect, int32_t mode) {
  if (effect.mBlendMode != mode) {
    effect.mBlendMode = mode;
    effect.mDirty = true;
  }
  if ((mode == TEffect::kBlendOff || mode == TEffect::kBlendReplace) && effect.mAlphaTest != 0) {
    effect.mAlphaTest = 0;
    effect.mDirty = true;
  }
}

}  // namespace

TBlendModeScope::TBlendModeScope(T2dEffect& effect, int32_t blendMode)
    : mEffect(effect), mSaved(effect.mBlendMode), mActive(blendMode != -1) {
  if (mActive) SetEffectBlend(mEffect, blendMode);
}

TBlendModeScope::~TBlendModeScope() {
  if (mActive && mSaved != -1) SetEffectBlend(mEffect, mSaved);
}

}  // namespace CV52
