// The animated texture of the older interface: one frame of a backing image
// described by an XML or ".anm" file, drawn straight from that image through
// a source rectangle. It has no timelines (its animation is the Lua script
// the legacy animated sprite runs) and loads as soon as it is asked for.
// Two storage tricks of the old interface: a paletted image ("?palette" in
// the image name) whose frames are rendered into a small cache of frame
// textures, and an image too wide for the device (its texture reports
// itself slow), re-cut into two bands stacked vertically. Textures that made
// something of their own are registered (gTATSET) and rebuild it when the
// platform reports that textures were restored.
//
// Names: "walk" finds "walk" itself, else "walk.xml", else "walk.anm".
// Lua scripts of descriptions below writable roots or a download overlay
// are dropped (the default script is used).
//
// Configuration read: none. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "compat/cv40/paletted_texture.h"
#include "core/anim/animated_texture.h"
#include "core/classidentity.h"
#include "base/math.h"
#include "core/sprite/draw_state.h"
#include "base/str.h"
#include "core/task.h"
#include "core/texture/texture.h"

namespace CV34 {
// A cache type of an older interface; the draw forms that take one ignore it.
class TAnimatedTextureCache;
}  // namespace CV34

namespace CV40 {

struct TAnimatedTextureData40 : public CV52::TAnimationDescription {
  struct SCacheEntry {
    int32_t mFrame = -1;
    int32_t mLastUse = 0;
    int32_t mPaletteVersion = 0;
    std::shared_ptr<CV52::TTexture> mTexture;
  };

  CV52::str mAssetName;
  CV52::str mImageFolder;
  int32_t mCurrentFrame = 0;
  std::shared_ptr<CV52::TTexture> mPreCut;
  std::unique_ptr<TPalettedSubtexture> mPaletted;
  int32_t mCacheUse = 0;
  int32_t mCacheSize = 0;
  std::vector<SCacheEntry> mFrameCache;
  int32_t mSplit = 0;
  // mScript is the default one for the frames (it only defines DoAnim).
  bool mDefaultScript = false;
};

class TAnimatedTexture40 : public CV52::TTexture {
 public:
  TAnimatedTexture40();
  ~TAnimatedTexture40() override;

  JX_CLASS_IDENTITY(TAnimatedTexture40, CV52::TTexture)

  // The texture registered under GetHandle(name, image, mask), else a new
  // one read and loaded at once; empty when the description or the image
  // cannot be had. A non-empty image or mask replaces the description's.
  static std::shared_ptr<TAnimatedTexture40> Get(const CV52::str& name, const CV52::str& image,
                                                 const CV52::str& mask);
  // name + ":" + image + ":" + mask.
  static CV52::str GetHandle(const CV52::str& name, const CV52::str& image, const CV52::str& mask);
  static std::shared_ptr<TAnimatedTexture40> InternalGet(const CV52::str& handle);
  static std::shared_ptr<TAnimatedTexture40> InternalNew(const CV52::str& name, const CV52::str& image,
                                                         const CV52::str& mask);

  int GetNumFrames() const { return static_cast<int>(mData->mFrames.size()); }
  int GetCurrentFrame() const { return mData->mCurrentFrame; }
  // -1 hides the texture; below -1 or not below the count is ignored.
  void SetCurrentFrame(int frame);
  // (0, 0) for an index outside the frames.
  CV52::TPoint GetRegistrationPoint(int frame) const;
  // (-regx, -regy, width - regx, height - regy); (0, 0, 0, 0) outside.
  CV52::TRect GetBoundingBox(int frame) const;
  const CV52::str& GetScript() const { return mData->mScript; }
  // The script is the default one: DoAnim showing every frame.
  bool HasDefaultScript() const { return mData->mDefaultScript; }
  const CV52::str& GetPath() const { return mData->mImageFolder; }

  // Reads the description (the asset name, else with ".xml", else ".anm").
  bool ParseAnimation(const CV52::str& image, const CV52::str& mask);
  // Fetches the backing image; paletted images and wide re-cuts as above.
  bool LoadTextures();
  // Rebuilds what this texture made after the graphics context came back.
  void TextureLost();

  void Restore() override {}
  using CV52::TTexture::DrawSprite;
  void DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags) override;
  void DrawSprite(const CV52::TDrawSpec& spec) override;
  void DrawSprite(const CV52::TVec2& pos, float alpha, float scale, float rotation, const CV52::TVec2* center,
                  int flags);
  void DrawSprite(CV34::TAnimatedTextureCache*, const CV52::TVec2& pos, float alpha, float scale, float rotation,
                  const CV52::TVec2* center, int flags);
  void DrawSprite(const CV52::TVec2& pos, float alpha, float scaleX, float scaleY, float rotation,
                  const CV52::TVec2* center, const CV52::TColor* tint, int flags, const CV52::TRect* source);
  void DrawSprite(CV34::TAnimatedTextureCache*, const CV52::TVec2& pos, float alpha, float scaleX, float scaleY,
                  float rotation, const CV52::TVec2* center, const CV52::TColor* tint, int flags,
                  const CV52::TRect* source);
  void CopyPixels(int x, int y, const CV52::TRect* source, const std::shared_ptr<CV52::TTexture>& destination) override;
  bool Lock(CV52::TColor32** pixels, uint32_t* pitch, ELockModes mode) override;
  void Unlock() override;
  // The current frame's size; 0 without a valid current frame.
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  // The backing texture's name, "BLANK" without one.
  CV52::str GetName() override;
  bool IsSlow() override;
  bool IsRenderTarget() override;
  bool HasAlpha() override;
  void Clear() override;
  bool Save(const CV52::str& path, float quality) override;
  // The backing texture's; false without one.
  bool GetUV(float* uv, bool* rotated) override;

  const TAnimatedTextureData40& GetData() const { return *mData; }
  TAnimatedTextureData40& EditData() { return *mData; }
  const std::shared_ptr<CV52::TTexture>& GetBacking() const { return mBacking; }
  // The cached texture of the current frame, rendered on a miss; empty
  // without a cache entry or a valid frame.
  std::shared_ptr<CV52::TTexture> GetCurrentFrameTex();

 private:
  bool ValidFrame(int frame) const { return frame >= 0 && frame < static_cast<int>(mData->mFrames.size()); }
  void GenerateFrameCache();
  // Copies the two halves of the pre-cut texture into the backing texture.
  void CopyHalves();

  std::shared_ptr<CV52::TTexture> mBacking;
  std::unique_ptr<TAnimatedTextureData40> mData;
};

// Textures that rebuild something of their own after a loss.
extern std::set<TAnimatedTexture40*> gTATSET;
// Whether the platform holds the refresh listener.
extern bool has_added_TAT;

void RegisterTAT(TAnimatedTexture40* texture);
// Cuts the text before its first "?".
void truncateQuestionMarks(CV52::str& text);

// Runs after the platform restored textures: every registered texture
// rebuilds. Stays in its list.
class TAT_TextureListener : public CV52::TTask {
 public:
  ~TAT_TextureListener() override;
  bool DoTask() override;
};

}  // namespace CV40
