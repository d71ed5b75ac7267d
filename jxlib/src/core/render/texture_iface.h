// What the renderer calls of textures, and nothing more: the texture, surface,
// proxy and animated texture classes reduced to the operations the renderer,
// its back end, state cache and frame buffer use, the GL side of a texture
// (bind, sampling settings, fill, its GL name) and the texture tracker.
//
// The texture classes themselves are built elsewhere; until they exist,
// drawing code and tests implement these interfaces with textures of their
// own. When the full classes arrive they take these names and signatures over
// and this header only includes theirs.
#pragma once

#include <cstdint>
#include <memory>

#include "core/asset.h"
#include "core/color.h"
#include "core/str.h"

namespace CV52 {

// The OpenGL side of a texture's storage. The GL state cache is the only
// caller of BindTexture, UnbindTexture and UpdateTextureSettings.
class TGLESTextureData {
 public:
  virtual ~TGLESTextureData() = default;

  // glBindTexture(GL_TEXTURE_2D, its name) / 0.
  virtual void BindTexture() = 0;
  virtual void UnbindTexture() = 0;
  // Applies the wanted sampling parameters that differ from the applied ones.
  virtual void UpdateTextureSettings() = 0;
  // TBasicEffect::EFilteringMode and ETextureMapMode values (see effect.h;
  // GL::TextureWrapParameter turns a map mode into its GL value).
  virtual void SetFilteringMode(int32_t mode) = 0;
  virtual void SetTextureMapMode(int32_t s, int32_t t) = 0;
  // Fills the pixels (left, top) .. (right, bottom) of the image with a colour.
  virtual void FillRect(int left, int top, int right, int bottom, const TColor& colour) = 0;

  // The GL texture name; 0 when there is none.
  virtual uint32_t GetGlTexture() const = 0;
  // Pixels in main memory only (never drawn, never a render target).
  virtual bool IsSlow() const = 0;
  // The name the texture was loaded from, options included; empty for a
  // created texture.
  virtual str GetLoadName() const = 0;
};

// A drawable image, held through shared handles.
class TTexture : public TAsset {
 public:
  const char* GetTypeName() const override { return "TTexture"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }

  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  virtual str GetName() = 0;
  virtual bool IsSlow() = 0;
  virtual bool IsRenderTarget() = 0;
  virtual bool IsProxyTexture() { return false; }
  virtual bool IsSurfaceTexture() { return false; }
  // When the image occupies only part of its storage: true, and (when `uv` is
  // given) the texture-coordinate offset u, v and scale u, v in that order,
  // and (when `rotated` is given) whether the storage holds it turned. False
  // when coordinates need no adjustment. Either pointer may be null.
  virtual bool GetUV(float* uv, bool* rotated) = 0;
};

// The texture that owns real pixels in its texture data.
class TSurfaceTexture : public TTexture {
 public:
  const char* GetTypeName() const override { return "TSurfaceTexture"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TTexture::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TTexture::_IsKindOf(id); }
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }
  bool IsSurfaceTexture() override { return true; }

  // The GL storage; null when the texture has none (not loaded, failed).
  virtual TGLESTextureData* GetTextureData() = 0;

  // The surface texture behind any texture: itself, the one behind a proxy's
  // backing texture (recursively), or null.
  static std::shared_ptr<TSurfaceTexture> FromTexture(const std::shared_ptr<TTexture>& texture);
  static TSurfaceTexture* FromTexture(TTexture* texture);
};

// A named rectangle of another texture.
class TProxyTexture : public TTexture {
 public:
  const char* GetTypeName() const override { return "TProxyTexture"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TTexture::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TTexture::_IsKindOf(id); }
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }
  bool IsProxyTexture() override { return true; }

  virtual const std::shared_ptr<TTexture>& GetBackingTexture() = 0;
};

// A frame animation; the renderer draws its current frame.
class TAnimatedTexture : public TTexture {
 public:
  const char* GetTypeName() const override { return "TAnimatedTexture"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TTexture::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TTexture::_IsKindOf(id); }
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }

  // The current frame's texture; empty when there is no current frame.
  virtual std::shared_ptr<TTexture> GetCurrentFrameTexture() = 0;
};

// Told of every frame and every batch's texture; the process-wide tracker
// records nothing.
class TTextureTracker {
 public:
  virtual void StartFrame() = 0;
  virtual void StartDrawing(const std::shared_ptr<TTexture>& texture) = 0;
  virtual int32_t GetFrameThrash() = 0;
  virtual void Release() = 0;
  virtual ~TTextureTracker() = default;

  // Created on first call, kept until the process ends.
  static TTextureTracker* GetInstance();
};

}  // namespace CV52
