/*
 * Textures read from picture files or created blank, with sizes, flags and pixels kept in a
 * replaceable storage object, mData. A named texture starts with only its load name and source;
 * EnsureLoaded reads the file at the first use that needs it, and the load state keeps that to one
 * attempt. Drawing makes a quad for the renderer, while copying, locking and saving run under the
 * renderer's lock. Purge puts fresh storage in place with the names carried over, so that the next
 * use loads the picture again.
 */
#include "core/texture/surfacetexture.h"

#include <algorithm>

#include "base/debug.h"
#include "core/image/image.h"
#include "core/config.h"
#include "core/render/drawcache.h"
#include "core/render/effect.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/gles/rendererimpl.h"
#include "core/render/renderer.h"
#include "core/render/renderer_quad.h"
#include "core/render/vertexset.h"
#include "core/texture/proxytexture.h"
#include "host/thread.h"

namespace CV52 {

namespace {

// A name with the flags-file entry of `lookup` added to its options.
TTextureName WithFlagsFile(const TTextureName& name, const str& lookup) {
  // The entry is looked up under one name and added to another: GetNamed passes the base name,
  // GetMerged the whole key with its mask.
  auto it = TTexture::msTextureFlags.find(lookup);
  return it == TTexture::msTextureFlags.end() ? name : name.WithOptions(it->second);
}

// Proxies of proxies are legal but never deep; the limit only keeps a cycle
// (a proxy backed by itself) from recursing without end.
constexpr int kMaxProxyDepth = 16;

// Follows a chain of proxies to the surface at its end. Depths 0 to 16 are looked at, so a cycle
// answers null after 17 steps. The kind queries must be right, since the casts after them are
// unchecked.
TSurfaceTexture* Resolve(TTexture* texture, int depth) {
  if (!texture || depth > kMaxProxyDepth) return nullptr;
  if (texture->IsSurfaceTexture()) return static_cast<TSurfaceTexture*>(texture);
  if (texture->IsProxyTexture())
    return Resolve(static_cast<TProxyTexture*>(texture)->GetBackingTexture().get(), depth + 1);
  return nullptr;
}

// Null while there is no renderer data, so callers test the pointer before they lock.
TMutex* RendererLock() { return TRendererData::mRendererData ? &TRendererData::mRendererData->mLock : nullptr; }

// Read for every sprite drawn.
constinit TConfigSwitch sCulling(TConfig::kSoftwareTextureCulling);

// Whether a quad lies wholly outside the renderer's clipping rectangle (an
// empty rectangle clips nothing away).
bool OutsideClipping(TRenderer& renderer, const TVec2* corners) {
  const TURect clip = renderer.GetClippingRectangle();
  if (clip.left >= clip.right) return false;
  const TRect vp = renderer.GetViewport();
  // The quad's corners are relative to the viewport, the clipping rectangle is not, so the
  // viewport's origin is taken off: a clip edge at 100 with the viewport at 40 is compared as 60.
  const float l = static_cast<float>(clip.left - vp.left), r = static_cast<float>(clip.right - vp.left);
  const float t = static_cast<float>(clip.top - vp.top), b = static_cast<float>(clip.bottom - vp.top);
  // The test uses the box around the corners. A turned quad may be kept although only its box
  // overlaps, but one that reaches into the clipping rectangle is not dropped.
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, corners[i].x);
    maxX = std::max(maxX, corners[i].x);
    minY = std::min(minY, corners[i].y);
    maxY = std::max(maxY, corners[i].y);
  }
  return minX > r || maxX < l || minY > b || maxY < t;
}

}  // namespace

TSurfaceTexture::TSurfaceTexture() : mData(jxNewSurfaceTextureData()) {}

TSurfaceTexture::~TSurfaceTexture() {
  // A locked texture still holds the renderer's lock; going away without Unlock would leave it
  // held.
  if (IsLocked()) Unlock();
  // InternalNew may have registered a nameless texture under a handle made from its address. The
  // entry has to go with the object, because the address can be used again.
  if (mData && mData->mLoadName.IsEmpty())
    if (TAssetManager* manager = TAssetManager::GetInstance())
      manager->RemoveAsset(TTextureData::RawTextureHandle(this));
}

str TSurfaceTexture::Find(const str& name) { return TTextureSource::Find(name); }

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::InternalNew(const str& name, bool unregistered) {
  auto texture = std::make_shared<TSurfaceTexture>();
  if (!unregistered)
    if (TAssetManager* manager = TAssetManager::GetInstance())
      manager->AddAsset(name.empty() ? TTextureData::RawTextureHandle(texture.get()) : name, texture, false);
  return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Get(const str& name, bool now) { return GetNamed(name, now, true); }

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::GetUnregistered(const str& name, bool now) {
  return GetNamed(name, now, false);
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::GetNamed(const str& name, bool now, bool lookUp) {
  const TTextureName asked(name);
  TTextureSource source;
  // The file is sought before the manager is asked, so a name without a picture answers null even
  // where a texture is registered under it.
  if (!source.FindImage(asked)) return nullptr;
  const str& key = name;
  if (lookUp)
    if (TAssetManager* manager = TAssetManager::GetInstance())
      if (std::shared_ptr<TAsset> existing = manager->GetAsset(key)) return existing->GetCast<TSurfaceTexture>();
  // The flags-file options go into the load name only; the texture stays registered under the name
  // as asked, so the same request finds it again.
  const TTextureName loadName = WithFlagsFile(asked, asked.GetBase());
  source.FindMask(loadName, str());
  const bool unregistered = loadName.IsNoQueue();
  std::shared_ptr<TSurfaceTexture> texture = InternalNew(key, unregistered);
  texture->mData->mLoadName = loadName;
  texture->mData->mSource = source;
  texture->mData->Set(TTextureData::kAlphaFromFile, true);
  // A no-queue texture is not loaded here even with `now`; it waits for the first use that calls
  // EnsureLoaded.
  if (!unregistered && now) texture->EnsureLoaded();
  if (now && texture->GetLoadState() == kLoadFailed) return nullptr;
  return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::GetMerged(const str& name, const str& mask, bool now) {
  const TTextureName asked(name);
  TTextureSource source;
  if (!source.FindImage(asked)) return nullptr;
  const str maskFile = TTextureSource::Find(mask);
  if (maskFile.empty()) return nullptr;
  // "a.png" with the mask "b.png" becomes "a.png?mask=b.png", which keeps it apart from the plain
  // picture and from the same picture under another mask.
  const str key = name + "?mask=" + mask;
  TAssetManager* manager = TAssetManager::GetInstance();
  if (std::shared_ptr<TAsset> existing = manager ? manager->GetAsset(key) : nullptr)
    return existing->GetCast<TSurfaceTexture>();
  const TTextureName loadName = WithFlagsFile(asked, key);
  source.FindMask(loadName, maskFile);
  std::shared_ptr<TSurfaceTexture> texture = InternalNew(key, false);
  texture->mData->Set(TTextureData::kAlpha, true);
  texture->mData->mLoadName = loadName;
  texture->mData->mSource = source;
  // Purge reads this name to tell a merged texture, whose alpha flag it must carry over.
  texture->mData->mMaskName = mask;
  if (now && !texture->EnsureLoaded()) return nullptr;
  return texture;
}

static std::shared_ptr<TSurfaceTexture> CreateWith(uint32_t width, uint32_t height, bool alpha,
                                                   TTexture::ETextureTypes type, bool unregistered, bool clear,
                                                   const str& name, bool sixteenBit) {
  std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::InternalNew(name, unregistered);
  TGLESTextureData* data = texture->GetTextureData();
  data->Set(TTextureData::kAlpha, alpha);
  // There is no file behind these pixels, and this flag makes Purge leave them alone.
  data->Set(TTextureData::kCreated, true);
  switch (type) {
    case TTexture::kTypeRenderTarget:
      data->Set(TTextureData::kRenderTarget, true);
      break;
    case TTexture::kTypeMarked:
      data->Set(TTextureData::kMarked, true);
      break;
    case TTexture::kTypeSlow:
      data->Set(TTextureData::kSlow, true);
      break;
    case TTexture::kTypeNoReload:
      data->Set(TTextureData::kNoReload, true);
      break;
    case TTexture::kTypeMarkedNoReload:
      data->Set(TTextureData::kNoReload, true);
      data->Set(TTextureData::kMarked, true);
      break;
    default:
      break;
  }
  bool ok;
  if (sixteenBit) {
    uint32_t format, type;
    // Sixteen bits a pixel: four for each of the channels with alpha, otherwise five, six and five
    // with none for alpha.
    TGLESTextureData::FormatOfWord(str(alpha ? "4444" : "565"), &format, &type);
    ok = data->CreateTexture(width, height, clear, format, type);
  } else {
    ok = data->CreateTexture(width, height, clear);
  }
  if (!ok) return nullptr;
  // FixUV compares the picture with its storage, so it has to follow CreateTexture, which is given
  // the size.
  texture->FixUV();
  texture->MarkMemoryUsed();
  // Marked loaded by hand, or the next EnsureLoaded would run Process and look for a file.
  texture->SetLoadState(TAsset::kLoaded);
  return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create(uint32_t width, uint32_t height, bool alpha,
                                                         ETextureTypes type, bool unregistered, bool clear,
                                                         const str& name) {
  return CreateWith(width, height, alpha, type, unregistered, clear, name, false);
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::Create16(uint32_t width, uint32_t height, bool alpha,
                                                           ETextureTypes type, bool unregistered, bool clear,
                                                           const str& name) {
  return CreateWith(width, height, alpha, type, unregistered, clear, name, true);
}

TSurfaceTexture* TSurfaceTexture::FromTexture(TTexture* texture) { return Resolve(texture, 0); }

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::FromTexture(const std::shared_ptr<TTexture>& texture) {
  TSurfaceTexture* surface = Resolve(texture.get(), 0);
  if (!surface) return nullptr;
  // The caller's own pointer is shared when the texture is itself the surface. A surface reached
  // through proxies is known only by its raw pointer, so an owning one is asked of the object.
  if (surface == texture.get()) return std::static_pointer_cast<TSurfaceTexture>(texture);
  return std::static_pointer_cast<TSurfaceTexture>(surface->GetRef());
}

void TSurfaceTexture::FixUV() {
  TGLESTextureData* d = mData.get();
  if (!d) return;
  // An exact fit needs no scaling, and GetUV then answers false. Otherwise a 100 x 60 picture in
  // 128 x 64 storage gets the scales 0.78125 and 0.9375; a storage side of 0 gives 0 instead of a
  // division by zero.
  if (d->mWidth == d->mStorageWidth && d->mHeight == d->mStorageHeight) {
    d->Set(TTextureData::kUVScaled, false);
    return;
  }
  d->Set(TTextureData::kUVScaled, true);
  d->mUScale = d->mStorageWidth ? static_cast<float>(d->mWidth) / static_cast<float>(d->mStorageWidth) : 0.0f;
  d->mVScale = d->mStorageHeight ? static_cast<float>(d->mHeight) / static_cast<float>(d->mStorageHeight) : 0.0f;
}

bool TSurfaceTexture::EnsureLoaded() {
  // Only the not-loaded state starts a load. A failed one is remembered and not tried again until
  // something, such as Purge, sets the state back.
  if (GetLoadState() == kNotLoaded) SetLoadState(Process() ? kLoaded : kLoadFailed);
  return GetLoadState() == kLoaded;
}

bool TSurfaceTexture::Process() {
  if (!mData) return false;
  if (!mData->LoadFile()) return false;
  FixUV();
  MarkMemoryUsed();
  return true;
}

void TSurfaceTexture::Purge() {
  // Created pixels could not be read back from a file, and a locked texture has handed out a
  // pointer into this storage, which Unlock must find again.
  if (!mData || mData->Has(TTextureData::kCreated) || mData->Has(TTextureData::kLocked)) return;
  auto fresh = jxNewSurfaceTextureData();
  fresh->mLoadName = mData->mLoadName;
  fresh->mSource = mData->mSource;
  // A merged texture keeps its mask, so it comes back with its alpha.
  fresh->mMaskName = mData->mMaskName;
  fresh->Set(TTextureData::kAlphaFromFile, mData->Has(TTextureData::kAlphaFromFile));
  // Alpha is carried over only for a merged texture; for others the flag starts clear.
  fresh->Set(TTextureData::kAlpha, mData->Has(TTextureData::kAlpha) && !mData->mMaskName.empty());
  mData = std::move(fresh);
  SetLoadState(kNotLoaded);
}

void TSurfaceTexture::Release() {
  if (mData) mData->Release();
}

void TSurfaceTexture::Restore() {
  if (!mData) return;
  mData->Restore();
  // Textures marked as not reloading, and those without a load name, get only the storage's own
  // Restore; the rest are queued to read their file again.
  if (mData->Has(TTextureData::kNoReload) || mData->mLoadName.IsEmpty()) return;
  QueueToLoad(false);
}

void TSurfaceTexture::DrawSprite(const TDrawSpec& spec) {
  if (GetLoadState() == kNotLoaded) EnsureLoaded();
  TGLESTextureData* data = mData.get();
  if (!data) return;
  TRenderer* renderer = TRenderer::Peek();
  // Sprites are drawn only inside the renderer's 2D phase, and a slow texture keeps its pixels in
  // main memory, with no GL texture to draw from.
  if (!renderer || !renderer->In2d() || data->Has(TTextureData::kSlow)) return;
  if (spec.mAlpha == 0.0f) return;
  // A texture without storage (its load failed) has nothing to draw.
  if (data->mWidth == 0 || data->mHeight == 0 || !data->GetGlTexture()) return;

  renderer->SetQuadTexture(*this);
  // The quad of the storage's own image (what GetRenderVerts gives for it).
  TRenderer::SQuad quad;
  // The quad is sized by the picture, not by the storage, which may be larger.
  QuadOf(spec, static_cast<float>(data->mWidth), static_cast<float>(data->mHeight), quad.mCorners, quad.mUV);
  if (sCulling.IsOn() && OutsideClipping(*renderer, quad.mCorners)) return;
  quad.mColour = jxGlVertexColour(spec.mAlpha, spec.mTint);
  quad.mBlendMode = spec.mBlendMode;
  renderer->DrawQuad(*this, *data, quad);
}

void TSurfaceTexture::CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) {
  EnsureLoaded();
  if (!mData) return;
  TMutex* lock = RendererLock();
  if (lock) lock->Lock();
  std::shared_ptr<TSurfaceTexture> target = FromTexture(destination);
  TRenderer* renderer = TRenderer::Peek();
  // On thread 0 a copy is refused while a draw is open. It is kept as a flag instead of an early
  // return so that the unlock at the end is still reached.
  const bool refused = renderer && renderer->InDraw() && jxThreadId() == 0;
  if (!refused) {
    const int32_t W = static_cast<int32_t>(mData->mWidth), H = static_cast<int32_t>(mData->mHeight);
    TRect r(0, 0, W, H);
    if (source) {
      r = *source;
      r.left = std::max(r.left, 0);
      r.top = std::max(r.top, 0);
      r.right = std::min(r.right, W);
      r.bottom = std::min(r.bottom, H);
    }
    // A negative position cuts off the part that would fall outside: x = -5 with a source from 0
    // copies from column 5 to x = 0.
    if (x < 0) {
      r.left -= x;
      x = 0;
    }
    if (y < 0) {
      r.top -= y;
      y = 0;
    }
    // The destination's size bounds the copy; the display's when it is the
    // display.
    int32_t dw = -1, dh = -1;
    if (target) {
      dw = static_cast<int32_t>(target->GetWidth());
      dh = static_cast<int32_t>(target->GetHeight());
    } else if (!destination && renderer) {
      uint32_t w = 0, h = 0;
      renderer->GetImpl()->GetRenderTargetDims(w, h);
      dw = static_cast<int32_t>(w);
      dh = static_cast<int32_t>(h);
    }
    // A target 100 wide with x = 90 and a source of 0 to 30 gives a right edge of 0 + 100 - 90 =
    // 10, so ten columns are copied. A size still at -1 is unknown and sets no bound.
    if (dw >= 0) r.right = std::min(r.right, r.left + dw - x);
    if (dh >= 0) r.bottom = std::min(r.bottom, r.top + dh - y);
    // Only a null destination means the display. One that was given but leads to no surface is
    // skipped, not taken for the display.
    if (r.left < r.right && r.top < r.bottom && (target || !destination))
      mData->CopyPixels(x, y, &r, target ? std::static_pointer_cast<TTexture>(target) : nullptr);
  }
  if (lock) lock->Unlock();
}

// On success the renderer's lock stays held until Unlock, so each successful call must be paired
// with one; on failure it is released here.
bool TSurfaceTexture::Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) {
  if (IsLocked()) return false;
  // Only thread 0 loads here; another thread locks the storage in the state it finds it.
  if (jxThreadId() == 0) EnsureLoaded();
  if (!mData) return false;
  // A render target may be locked for reading only.
  if (mData->Has(TTextureData::kRenderTarget) && mode != kLockReadOnly) return false;
  TMutex* lock = RendererLock();
  if (lock) lock->Lock();
  const bool ok = mData->Lock(pixels, pitch, mode);
  mData->Set(TTextureData::kLocked, ok);
  if (ok) {
    // The mutex is remembered so that Unlock releases the very one taken here, whatever
    // RendererLock answers by then.
    mHeldLock = lock;
  } else if (lock) {
    lock->Unlock();
  }
  return ok;
}

void TSurfaceTexture::Unlock() {
  // A call without a lock in force does nothing, so the destructor and Save cannot release the
  // mutex twice.
  if (!mData || !mData->Has(TTextureData::kLocked)) return;
  mData->Set(TTextureData::kLocked, false);
  // The storage takes its pixels back before the mutex is let go, so this work is still under the
  // renderer's lock.
  mData->Unlock();
  if (mHeldLock) mHeldLock->Unlock();
  mHeldLock = nullptr;
}

bool TSurfaceTexture::IsLocked() { return mData && mData->Has(TTextureData::kLocked); }

uint32_t TSurfaceTexture::GetWidth() {
  // A width already known is answered without reading the file, and after a failed load the answer
  // is given without another try.
  if (mData && mData->mWidth == 0 && GetLoadState() == kNotLoaded) EnsureLoaded();
  return mData ? mData->mWidth : 0;
}

uint32_t TSurfaceTexture::GetHeight() {
  if (mData && mData->mHeight == 0 && GetLoadState() == kNotLoaded) EnsureLoaded();
  return mData ? mData->mHeight : 0;
}

void TSurfaceTexture::SetSourceName(const str& name) {
  // Only the load name changes; the manager's key and the source already found stay as they were.
  if (mData) mData->mLoadName = TTextureName(name);
}

str TSurfaceTexture::GetName() { return mData ? mData->mLoadName.GetText() : str(); }

bool TSurfaceTexture::IsSlow() {
  // Whether a texture is slow or has alpha may be settled by the load, so these queries load
  // first; IsRenderTarget reads its flag without loading.
  EnsureLoaded();
  return mData && mData->Has(TTextureData::kSlow);
}

bool TSurfaceTexture::IsRenderTarget() { return mData && mData->Has(TTextureData::kRenderTarget); }

bool TSurfaceTexture::HasAlpha() {
  EnsureLoaded();
  return mData && mData->Has(TTextureData::kAlpha);
}

bool TSurfaceTexture::IsNoRotate() { return mData && mData->Has(TTextureData::kNoRotate); }

// The size of the storage, which may exceed the picture's; proxies divide their rectangles by it.
std::pair<uint32_t, uint32_t> TSurfaceTexture::GetInternalSize() {
  EnsureLoaded();
  if (!mData) return {0, 0};
  return {mData->mStorageWidth, mData->mStorageHeight};
}

bool TSurfaceTexture::GetUV(float* uv, bool* rotated) {
  // False means that the picture fills its storage, and both outputs are left untouched.
  if (!mData || !mData->Has(TTextureData::kUVScaled)) return false;
  if (uv) {
    uv[0] = mData->mUOffset;
    uv[1] = mData->mVOffset;
    uv[2] = mData->mUScale;
    uv[3] = mData->mVScale;
  }
  if (rotated) *rotated = false;
  return true;
}

void TSurfaceTexture::Clear() {
  EnsureLoaded();
  if (!mData) return;
  // Vertices batched for this texture as a target land before it is cleared.
  if (mData->Has(TTextureData::kRenderTarget) && TRendererData::mRendererData) TRendererData::mRendererData->Flush();
  // A render target is cleared over its own storage, never clipped to the
  // display.
  mData->Clear();
}

bool TSurfaceTexture::Save(const str& path, float quality) {
  TMutex* lock = RendererLock();
  // Lock takes the same mutex again further down, so this relies on the mutex letting its owner in
  // a second time.
  if (lock) lock->Lock();
  EnsureLoaded();
  bool ok = false;
  TColor32* pixels = nullptr;
  uint32_t pitch = 0;
  // The extension is sought anywhere in the path, with a negative answer when absent; a path
  // holding both is written as JPEG.
  if (path.find(".jpg") < 0 && path.find(".png") < 0) {
    jxWriteDbg("TSurfaceTexture::Save only supports .jpg and .png files");
  } else if (Lock(&pixels, &pitch, kLockReadOnly)) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pixels);
    const int width = static_cast<int>(GetWidth()), height = static_cast<int>(GetHeight());
    // The pitch counts pixels of four bytes: 128 makes rows of 512 bytes, which may be longer than
    // the picture is wide.
    const int rowBytes = static_cast<int>(pitch * 4);
    ok = path.find(".jpg") >= 0 ? EzJpegSaveImage(path.get_utf8(), quality, width, height, rowBytes, bytes)
                                 : EzPngSaveImage(path.get_utf8(), quality, width, height, rowBytes, bytes);
    Unlock();
  }
  if (lock) lock->Unlock();
  return ok;
}

}  // namespace CV52
