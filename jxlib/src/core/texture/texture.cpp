#include "core/texture/texture.h"

#include <atomic>

#include "base/debug.h"
#include "core/config.h"
#include "core/logonce.h"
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

namespace {

// Read for every sprite drawn at a point, where a look-up that builds
// strings each time would cost more than the draw.
constinit TConfigSwitch sFixDrawSprite(TConfig::kFixDrawSprite);

}  // namespace

uint32_t TTexture::NextSerial() {
  static std::atomic<uint32_t> sNext{1};
  return sNext.fetch_add(1);
}

void TTexture::DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags) {
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer || !renderer->In2d()) return;
  TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
  if (sFixDrawSprite.IsOn()) spec.mBlendMode = 0;
  spec.mMatrix.Rotate(rotation);
  DrawSprite(spec);
}

void TTexture::GetRenderVerts(const TDrawSpec& spec, TVec2* corners, TVec2* uv) {
  // The size is asked for only where it is used: asking may load the image.
  const bool sized = uv || !(spec.mFlags & TDrawSpec::kUseSourceRect);
  const float w = sized ? static_cast<float>(GetWidth()) : 0.0f;
  const float h = sized ? static_cast<float>(GetHeight()) : 0.0f;
  QuadOf(spec, w, h, corners, uv);
}

std::shared_ptr<TTexture> TTexture::GetIfPresent(const str& name) {
  // One look-up: an asset registered under the name is the answer (empty
  // when it is no texture); only a name the registry does not hold is made
  // from its file.
  if (TAssetManager* manager = TAssetManager::GetInstance())
    if (std::shared_ptr<TAsset> asset = manager->GetAsset(name)) return asset->GetCast<TTexture>();
  return TSurfaceTexture::GetUnregistered(name, false);
}

std::shared_ptr<TTexture> TTexture::GetMergedIfPresent(const str& name, const str& mask) {
  if (TAssetManager* manager = TAssetManager::GetInstance())
    if (std::shared_ptr<TAsset> asset = manager->GetAsset(name + "." + mask))
      if (std::shared_ptr<TTexture> texture = asset->GetCast<TTexture>()) return texture;
  return TSurfaceTexture::GetMerged(name, mask, false);
}

str TTexture::MissingPictureKey(const str& name) { return "picture:" + TAsset::BaseName(name); }

str TTexture::MissingMergedPart(const str& name, const str& mask) {
  const str base = TAsset::BaseName(name);
  return mask.empty() || TSurfaceTexture::Find(base).empty() ? base : TAsset::BaseName(mask);
}

namespace {

void SayPictureMissing(const str& name) {
  // Asked before the line is put together: a picture asked for every frame
  // costs one look-up of the set.
  if (!jxFirstReport(TTexture::MissingPictureKey(name))) return;
  jxWriteDbg(str::getFormatted("Picture %s cannot be found; nothing is drawn for it",
                               jxLogExcerpt(TAsset::BaseName(name))));
}

}  // namespace

std::shared_ptr<TTexture> TTexture::Get(const str& name) {
  std::shared_ptr<TTexture> texture = GetIfPresent(name);
  if (!texture && !name.empty()) SayPictureMissing(name);
  return texture;
}

std::shared_ptr<TTexture> TTexture::GetMerged(const str& name, const str& mask) {
  std::shared_ptr<TTexture> texture = GetMergedIfPresent(name, mask);
  if (!texture && !name.empty())
    SayPictureMissing(MissingMergedPart(name, mask));
  return texture;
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
  ReadTextureFlags(doc);
}

void TTexture::ReadTextureFlags(const TiXmlDocument& doc) {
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

void TBlendModeScope::Begin(int32_t blendMode) {
  mSaved = mEffect.mBlendMode;
  SetEffectBlend(mEffect, blendMode);
}

void TBlendModeScope::End() {
  if (mSaved != -1) SetEffectBlend(mEffect, mSaved);
}

}  // namespace CV52
