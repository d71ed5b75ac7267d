// The texture that owns real pixels: an image loaded from a file by name, or
// a blank texture created at a size (render targets, rendered text,
// snapshots). Also how textures are shared through the asset registry. A
// name is read and its files found once, when it is first asked for
// (texturename.h); loading reads them into the storage.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/classidentity.h"
#include "core/texture/texture.h"
#include "core/texture/texturename.h"

namespace CV52 {

class TGLESTextureData;
class TMutex;

class TSurfaceTexture : public TTexture {
 public:
  // The extensions a name without one is completed with, in search order.
  static constexpr int kExtensionCount = TTextureSource::kExtensionCount;
  static constexpr const char* const (&kExtensions)[kExtensionCount] = TTextureSource::kExtensions;

  TSurfaceTexture();
  ~TSurfaceTexture() override;

  JX_CLASS_IDENTITY(TSurfaceTexture, TTexture)

  // The name of the file behind a texture name, options kept; empty when
  // there is none.
  static str Find(const str& name);
  static std::shared_ptr<TSurfaceTexture> Get(const str& name, bool now);
  // As Get for a name the caller has just asked the asset registry for and
  // found nothing under: made from its file without a second look-up.
  static std::shared_ptr<TSurfaceTexture> GetUnregistered(const str& name, bool now);
  static std::shared_ptr<TSurfaceTexture> GetMerged(const str& name, const str& mask, bool now);
  static std::shared_ptr<TSurfaceTexture> InternalNew(const str& name, bool unregistered);
  static std::shared_ptr<TSurfaceTexture> Create(uint32_t width, uint32_t height, bool alpha, ETextureTypes type,
                                                 bool unregistered, bool clear, const str& name);
  // As Create with 16-bit storage: 565 without alpha, 4444 with.
  static std::shared_ptr<TSurfaceTexture> Create16(uint32_t width, uint32_t height, bool alpha, ETextureTypes type,
                                                   bool unregistered, bool clear, const str& name);
  // The surface texture behind any texture: itself, the one behind a proxy's
  // backing texture (recursively), or null.
  static std::shared_ptr<TSurfaceTexture> FromTexture(const std::shared_ptr<TTexture>& texture);
  static TSurfaceTexture* FromTexture(TTexture* texture);

  void NoLoad() { SetLoadState(kLoaded); }
  // Names the file a blank texture stands for (its name from now on), for a
  // texture made before its file can be found: a model's image names one.
  void SetSourceName(const str& name);
  void FixUV();

  void Purge() override;
  void Release() override;
  void Restore() override;
  bool Process() override;
  using TTexture::DrawSprite;
  void DrawSprite(const TDrawSpec& spec) override;
  void CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
  bool Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) override;
  void Unlock() override;
  bool IsLocked() override;
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  str GetName() override;
  bool IsSlow() override;
  bool IsRenderTarget() override;
  bool HasAlpha() override;
  void Clear() override;
  bool Save(const str& path, float quality) override;
  bool IsNoRotate() override;
  bool IsSurfaceTexture() override { return true; }
  bool GetUV(float* uv, bool* rotated) override;
  // Storage width and height.
  virtual std::pair<uint32_t, uint32_t> GetInternalSize();
  virtual void MarkMemoryUsed() {}

  // The GL storage; null when the texture has none.
  virtual TGLESTextureData* GetTextureData() { return mData.get(); }
  TGLESTextureData* GetStorage(bool load) final {
    if (load && GetLoadState() == kNotLoaded) InternalLoadNow();
    return GetTextureData();
  }

 private:
  // Loads now when not loaded yet (state 0); answers whether it is loaded.
  bool EnsureLoaded();
  // Get, asking the registry first only with `lookUp`.
  static std::shared_ptr<TSurfaceTexture> GetNamed(const str& name, bool now, bool lookUp);

  std::unique_ptr<TGLESTextureData> mData;
  TMutex* mHeldLock = nullptr;  // the renderer's lock, held from Lock to Unlock
};

}  // namespace CV52
