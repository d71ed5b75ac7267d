// The animated texture: a texture asset whose picture is one frame out of a
// sequence. The frames are rectangles of one backing image (drawn through
// proxy textures) or tile textures of an atlas; each has its own
// registration point, transform, alpha and anchors. The frames, the image
// and the named timelines come from a description file (XML, ".ani" or
// ".anm"; animation_readers.h). Whatever draws a texture draws the current
// frame with its registration point on the drawing position.
//
// Names: "walk" finds "walk.xml", else "walk.ani"; options after "?":
// "keepsurface", "proxyload" (not loaded when made, and no frame textures:
// it draws nothing), "norotate", "useframename" (frame textures named after
// the frames), "image=<file>" (cut the frames from another image),
// "mask=<file>" (merge a mask image; a missing one fails Get).
//
// Configuration read: "animreadoldscript" (at every description read:
// ".anm" files and the old script field are read).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/anim/keyframed_animation.h"
#include "core/classidentity.h"
#include "base/math.h"
#include "base/str.h"
#include "core/texture/texture.h"

namespace CV52 {

struct TAnimationAnchor {
  str mName;
  int32_t mX = 0;
  int32_t mY = 0;
};

struct TAnimationFrame {
  // A transform whose a is this means the frame has none.
  static constexpr float kNoTransform = -10000000.0f;

  str mName;
  int32_t mX = 0, mY = 0, mWidth = 0, mHeight = 0;
  int32_t mRegX = 0, mRegY = 0;
  std::vector<TAnimationAnchor> mAnchors;
  float mTransform[6] = {kNoTransform, 0, 0, 0, 0, 0};  // a, b, c, d, tx, ty
  float mAlpha = 1.0f;

  bool HasTransform() const { return mTransform[0] != kNoTransform; }
  // Rows (a, b, 0), (c, d, 0), (tx, ty, 1).
  TMat3 TransformMatrix() const;
};

// What a description file gives: names, image, frames, timelines.
struct TAnimationDescription {
  str mAnimationName;
  str mSource;
  str mImage;
  str mMask;
  str mScript;  // old-format Lua script (read only when "animreadoldscript" is on)
  int32_t mWidestFrame = 0, mTallestFrame = 0;
  int32_t mFrameCount = 0;
  int32_t mRegX = 0, mRegY = 0;
  int32_t mImageWidth = 0, mImageHeight = 0;
  std::vector<TAnimationFrame> mFrames;
  std::map<str, std::shared_ptr<TKeyFramedAnimation>> mTimelines;

  // Drops the frames before a reader fills them.
  void ClearFrames();
  // Appends a frame and widens the widest and tallest frame.
  void AddFrame(TAnimationFrame frame);
  // The timeline "main": one keyframe per frame at 50 ms each.
  void SetDefaultTimeline();
};

class TAnimatedTextureData : public TAnimationDescription {
 public:
  str mAssetName;
  str mImageFolder;
  int32_t mCurrentFrame = 0;
  std::vector<std::shared_ptr<TTexture>> mFrameTextures;
  bool mHasAlpha = false;
  bool mNoRotate = false;
  bool mKeepSurface = false;
  bool mUseFrameNames = false;
  std::shared_ptr<TTexture> mBacking;

  // One proxy texture per frame cut from the backing texture, or the tile
  // texture of each frame's name.
  void CreateProxyTextures();
};

class TAnimatedTexture : public TTexture {
 public:
  TAnimatedTexture();
  ~TAnimatedTexture() override;

  JX_CLASS_IDENTITY(TAnimatedTexture, TTexture)

  // The texture of a description's name (resolved by Find), made and
  // registered on first request; empty when there is no description or a
  // "mask=" image is missing. With `now` it is loaded before it is returned.
  static std::shared_ptr<TAnimatedTexture> Get(const str& name, bool now);
  // The description file of a name, options kept; empty when none exists.
  static str Find(const str& name);
  static std::shared_ptr<TAnimatedTexture> InternalGet(const str& name);
  static std::shared_ptr<TAnimatedTexture> InternalNew(const str& name, bool now);

  int GetNumFrames();
  // -1 hides the texture; anything below -1 or not below the count is
  // ignored.
  void SetCurrentFrame(int frame);
  int GetCurrentFrame() const { return mData->mCurrentFrame; }
  // (0, 0), with a log line, for an index outside the frames.
  TPoint GetRegistrationPoint(int frame);
  virtual std::shared_ptr<TTexture> GetCurrentFrameTexture();
  std::shared_ptr<T2dAnimation> Get2dAnimation(const str& name);
  std::shared_ptr<TAnimatedTexture> GetRef() { return std::static_pointer_cast<TAnimatedTexture>(TAsset::GetRef()); }

  // Reads the description; `image` and `mask`, when not empty, replace the
  // description's.
  bool ParseAnimation(const str& image, const str& mask);
  // Fetches the backing image (or finds the frames' tile textures).
  bool LoadTextures();
  void SetDefaultTimeline();

  const TAnimatedTextureData& GetData() const { return *mData; }
  TAnimatedTextureData& EditData() { return *mData; }

  void Release() override;
  void Restore() override;
  bool Process() override;
  using TTexture::DrawSprite;
  void DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags) override;
  void DrawSprite(const TDrawSpec& spec) override;
  void CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
  bool Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) override;
  void Unlock() override;
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  str GetName() override { return mData->mAssetName; }
  bool IsSlow() override;
  bool IsRenderTarget() override;
  bool HasAlpha() override;
  void Clear() override;
  bool Save(const str& path, float quality) override;
  bool IsRotated() override;
  bool IsNoRotate() override { return mData->mNoRotate; }
  bool GetUV(float*, bool*) override { return false; }
  // The current frame when it is cut from an image (a proxy): a frame of
  // another kind (tiles) draws only through DrawSprite, and the renderer
  // draws nothing for it.
  std::shared_ptr<TTexture> GetDrawnTexture(const std::shared_ptr<TTexture>& self) override;

 private:
  void EnsureLoaded() {
    if (GetLoadState() == kNotLoaded) InternalLoadNow();
  }
  bool ValidFrame() const {
    return mData->mCurrentFrame >= 0 && mData->mCurrentFrame < static_cast<int>(mData->mFrames.size());
  }
  // The texture of the current frame without loading; null when none.
  TTexture* FrameTexture() const;
  // Gives every timeline its weak reference back to this texture.
  void AdoptTimelines();

  std::unique_ptr<TAnimatedTextureData> mData;
  // The "image=" option's value, kept apart so that a second load starts
  // from it rather than from the name the first one built.
  str mImageOption;
};

// Registers the asset loader of animation descriptions ("xml", "ani",
// "anm") with the asset manager.
void jxRegisterAnimationLoaders();

}  // namespace CV52
