// The abstract drawable image and its process-wide settings: lookup by name,
// blank creation, the simple draw, the quad of a TDrawSpec, the
// per-texture flags file, the largest texture edge the GPU takes and legacy
// flipping. Also the sentinel texture that draws nothing and the texture
// tracker the renderer informs (animated textures: core/anim/).
//
// Configuration read by the texture subsystem: "fixdrawsprite",
// "softwaretextureculling", "DefaultPixelFormat", "autoslow", "noflipcenter"
// (at start-up, by the platform).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/asset.h"
#include "core/color.h"
#include "core/math.h"
#include "core/str.h"
#include "core/texture/spritedraw.h"

namespace CV52 {

class TTexture : public TAsset {
 public:
  enum ETextureTypes : int32_t {
    kTypePlain = 0,
    kTypeRenderTarget = 1,
    kTypeMarked = 2,
    kTypeSlow = 3,
    kTypeNoReload = 4,
    kTypeMarkedNoReload = 5,
  };
  enum ELockModes : int32_t { kLockReadWrite = 0, kLockReadOnly = 1, kLockWriteOnly = 2 };

  const char* GetTypeName() const override { return "TTexture"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TAsset::_IsKindOf(id); }
  static int ClassId() {
    static const int sId = NewClassId();
    return sId;
  }

  // Draws at a point inside a 2D pass; nothing outside one.
  virtual void DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags);
  virtual void DrawSprite(const TDrawSpec& spec) = 0;
  // Copies a rectangle (null: the whole image) of this texture to (x, y) of
  // another texture; an empty destination means the display.
  virtual void CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) = 0;
  // Hands out the pixels as TColor32 words (in memory blue, green, red,
  // alpha) on every kind of storage; the pitch is in pixels.
  virtual bool Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) = 0;
  virtual void Unlock() = 0;
  virtual bool IsLocked() { return false; }
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  virtual str GetName() = 0;
  virtual bool IsSlow() = 0;
  virtual bool IsRenderTarget() = 0;
  virtual bool HasAlpha() = 0;
  virtual void Clear() = 0;
  virtual bool Save(const str& path, float quality) = 0;
  // Four corners of the draw's quad and, when `uv` is given, the start and
  // end texture coordinates relative to the image.
  virtual void GetRenderVerts(const TDrawSpec& spec, TVec2* corners, TVec2* uv);
  virtual bool IsRotated() { return false; }
  virtual bool IsNoRotate() { return false; }
  virtual bool IsProxyTexture() { return false; }
  virtual bool IsSurfaceTexture() { return false; }
  // When the image occupies only part of its storage: true, and (when `uv` is
  // given) the texture-coordinate offset u, v and scale u, v in that order,
  // and (when `rotated` is given) whether the storage holds it turned. False
  // when coordinates need no adjustment. Either pointer may be null.
  virtual bool GetUV(float* uv, bool* rotated) = 0;

  // The registered texture of a name, else the surface texture of its file
  // (loaded on first use); empty when there is no file.
  static std::shared_ptr<TTexture> Get(const str& name);
  static std::shared_ptr<TTexture> GetMerged(const str& name, const str& mask);
  // A blank, registered, cleared texture.
  static std::shared_ptr<TTexture> Create(uint32_t width, uint32_t height, bool alpha, ETextureTypes type,
                                          const str& name);
  static int32_t GetMaxTextureSize();
  static void SetLegacyFlip() { mLegacyFlip = true; }
  static void ReadTextureFlagsFile();

  // Base name (no options) -> comma-separated options.
  // A number unique to the texture within the process; names made from a
  // texture's identity use it instead of its address.
  uint32_t GetSerial() const { return mSerial; }

  static std::map<str, str> msTextureFlags;
  static bool mLegacyFlip;
  static int32_t mMaxTextureSize;

 private:
  static uint32_t NextSerial();
  const uint32_t mSerial = NextSerial();
};

// Draws nothing, answers nothing; the renderer's "no texture known yet".
class TNullTexture : public TTexture {
 public:
  const char* GetTypeName() const override { return "TNullTexture"; }
  bool IsKindOf(int) const override { return true; }
  bool _IsKindOf(int) const override { return true; }
  using TTexture::DrawSprite;
  void DrawSprite(const TDrawSpec&) override {}
  void CopyPixels(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
  bool Lock(TColor32**, uint32_t*, ELockModes) override { return false; }
  void Unlock() override {}
  uint32_t GetWidth() override { return 0; }
  uint32_t GetHeight() override { return 0; }
  str GetName() override { return str(); }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() override { return false; }
  bool HasAlpha() override { return false; }
  void Clear() override {}
  bool Save(const str&, float) override { return false; }
  bool IsNoRotate() override { return true; }
  bool GetUV(float*, bool*) override { return false; }
};

// The process's one null texture, made on first call.
std::shared_ptr<TTexture> GetInvalidTexture();

// Told of every frame and every batch's texture.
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

// Records nothing: this platform keeps no texture statistics.
class TNullTextureTracker : public TTextureTracker {
 public:
  void StartFrame() override {}
  void StartDrawing(const std::shared_ptr<TTexture>&) override {}
  int32_t GetFrameThrash() override { return 0; }
  void Release() override {}
};

class T2dEffect;

// Gives the 2D effect a sprite's blend mode for the scope's life (-1 keeps
// the effect's own) and puts the effect's mode back when it ends; blending
// off or replacing also switches the alpha test off. A scope rather than a
// callback: it sits on every sprite's draw, which allocates nothing.
class TBlendModeScope {
 public:
  TBlendModeScope(T2dEffect& effect, int32_t blendMode);
  ~TBlendModeScope();
  TBlendModeScope(const TBlendModeScope&) = delete;
  TBlendModeScope& operator=(const TBlendModeScope&) = delete;

 private:
  T2dEffect& mEffect;
  int32_t mSaved;
  bool mActive;
};

}  // namespace CV52
