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
#include <utility>

#include "core/asset.h"
#include "core/classidentity.h"
#include "base/color.h"
#include "base/math.h"
#include "base/str.h"
#include "core/texture/spritedraw.h"

class TiXmlDocument;

namespace CV52 {

class TGLESTextureData;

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

  JX_CLASS_IDENTITY(TTexture, TAsset)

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
  // What GetRenderVerts computes, for an image of `width` x `height` pixels
  // (read only when `uv` is given or the draw state has no source rectangle).
  // Inlined: the sprite path calls it for every sprite.
  [[gnu::always_inline]] static void QuadOf(const TDrawSpec& spec, float width, float height, TVec2* corners,
                                            TVec2* uv);

 private:
  static void QuadCornersTurned(uint32_t flags, const TVec2& origin, float width, float height,
                                const float (&m)[3][3], TVec2* corners);

 public:
  virtual bool IsRotated() { return false; }
  virtual bool IsNoRotate() { return false; }
  virtual bool IsProxyTexture() { return false; }
  virtual bool IsSurfaceTexture() { return false; }
  // When the image occupies only part of its storage: true, and (when `uv` is
  // given) the texture-coordinate offset u, v and scale u, v in that order,
  // and (when `rotated` is given) whether the storage holds it turned. False
  // when coordinates need no adjustment. Either pointer may be null.
  virtual bool GetUV(float* uv, bool* rotated) = 0;

  // What the renderer asks of a texture it draws with; it never asks which
  // kind of texture it has.
  // The texture drawn when this one is selected: `self` (this texture's own
  // handle) for a texture that draws its own pixels, the texture that stands
  // for it now (an animation's current frame), or null when there is nothing
  // the renderer can draw.
  virtual std::shared_ptr<TTexture> GetDrawnTexture(const std::shared_ptr<TTexture>& self) { return self; }
  // The storage this texture's pixels are drawn from (a window's is its
  // backing texture's); null when it has none. With `load` an image not
  // read yet is read first, as drawing wants; fills, copies and render
  // targets take the storage as it is.
  virtual TGLESTextureData* GetStorage(bool /*load*/) { return nullptr; }

  // The registered texture of a name, else the surface texture of its file
  // (loaded on first use); empty when there is no file, and then the first
  // time in the run that picture is asked for, one line names it: content
  // that names a picture it lacks would otherwise show a gap nobody hears
  // of.
  static std::shared_ptr<TTexture> Get(const str& name);
  // The picture merged with a mask; the line names whichever is missing.
  static std::shared_ptr<TTexture> GetMerged(const str& name, const str& mask);
  // The same without a line: for a caller that only asks whether a picture
  // is there (a variant tried before the usual one), or that names a missing
  // picture itself in a line of its own, written once under
  // MissingPictureKey so that a picture is named once in the run in all.
  static std::shared_ptr<TTexture> GetIfPresent(const str& name);
  static std::shared_ptr<TTexture> GetMergedIfPresent(const str& name, const str& mask);
  // The once-key (core/logonce.h) of the line about a missing picture: its
  // name without the load options after "?".
  static str MissingPictureKey(const str& name);
  // The file a merged picture that could not be made lacks, as its line
  // names it: the picture itself when it has no file (or no mask is asked
  // for), else the mask; without load options.
  static str MissingMergedPart(const str& name, const str& mask);
  // A blank, registered, cleared texture.
  static std::shared_ptr<TTexture> Create(uint32_t width, uint32_t height, bool alpha, ETextureTypes type,
                                          const str& name);
  static int32_t GetMaxTextureSize();
  static void SetLegacyFlip() { mLegacyFlip = true; }
  // Reads "::assets/textureflags.xml" into msTextureFlags; a file that does
  // not load leaves them as they are.
  static void ReadTextureFlagsFile();
  // Each element under the document's root adds its "name" and "flags".
  static void ReadTextureFlags(const TiXmlDocument& doc);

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

inline void TTexture::QuadOf(const TDrawSpec& spec, float width, float height, TVec2* corners, TVec2* uv) {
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
    ex = W = width;
    ey = H = height;
  }
  const TVec2 O = (F & TDrawSpec::kUseCenter) ? TVec2(-spec.mCenter.x, -spec.mCenter.y) : TVec2(-W / 2, -H / 2);
  const float(&m)[3][3] = spec.mMatrix.m;
  if (!(F & (TDrawSpec::kRotatedStorage | TDrawSpec::kMirrorX | TDrawSpec::kMirrorY))) {
    // Upright and unmirrored, as most sprites are: two x and two y values
    // make the four corners, so each product below is made once (the sums
    // are those of the general case, in the same order).
    const float x0 = O.x, x1 = O.x + W, y0 = O.y, y1 = O.y + H;
    const float ax0 = x0 * m[0][0], ax1 = x1 * m[0][0], ay0 = y0 * m[1][0], ay1 = y1 * m[1][0];
    const float bx0 = x0 * m[0][1], bx1 = x1 * m[0][1], by0 = y0 * m[1][1], by1 = y1 * m[1][1];
    corners[0] = TVec2(ax0 + ay0 + m[2][0], bx0 + by0 + m[2][1]);
    corners[1] = TVec2(ax1 + ay0 + m[2][0], bx1 + by0 + m[2][1]);
    corners[2] = TVec2(ax1 + ay1 + m[2][0], bx1 + by1 + m[2][1]);
    corners[3] = TVec2(ax0 + ay1 + m[2][0], bx0 + by1 + m[2][1]);
  } else {
    QuadCornersTurned(F, O, W, H, m, corners);
  }
  if (!uv) return;
  // An image that failed to load has no size: its coordinates stay at 0
  // rather than dividing by it.
  const float w = width, h = height;
  if (w > 0 && h > 0) {
    uv[0] = TVec2(sx / w, sy / h);
    uv[1] = TVec2(ex / w, ey / h);
  } else {
    uv[0] = TVec2(w > 0 ? sx / w : 0.0f, h > 0 ? sy / h : 0.0f);
    uv[1] = TVec2(w > 0 ? ex / w : 0.0f, h > 0 ? ey / h : 0.0f);
  }
}

// The corners of a quad stored turned or drawn mirrored.
inline void TTexture::QuadCornersTurned(uint32_t F, const TVec2& O, float W, float H, const float (&m)[3][3],
                                        TVec2* corners) {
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
  if (F & (TDrawSpec::kMirrorX | TDrawSpec::kMirrorY)) {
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
  }
  // The row vector times the matrix, written out: the same product as
  // TVec2 * TMat3, without a call per corner.
  for (int i = 0; i < 4; ++i) {
    const float x = corners[i].x, y = corners[i].y;
    corners[i] = TVec2(x * m[0][0] + y * m[1][0] + m[2][0], x * m[0][1] + y * m[1][1] + m[2][1]);
  }
}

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
  std::shared_ptr<TTexture> GetDrawnTexture(const std::shared_ptr<TTexture>&) override { return nullptr; }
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
  TBlendModeScope(T2dEffect& effect, int32_t blendMode) : mEffect(effect), mActive(blendMode != -1) {
    if (mActive) Begin(blendMode);
  }
  ~TBlendModeScope() {
    if (mActive) End();
  }
  TBlendModeScope(const TBlendModeScope&) = delete;
  TBlendModeScope& operator=(const TBlendModeScope&) = delete;

 private:
  void Begin(int32_t blendMode);
  void End();

  T2dEffect& mEffect;
  int32_t mSaved = -1;
  bool mActive;
};

}  // namespace CV52
