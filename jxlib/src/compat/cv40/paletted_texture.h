// Paletted textures: one picture recoloured by several palettes. The
// picture is kept as 8-bit palette indices, its per-pixel alpha comes from
// the ordinary texture of the same file and its colours from a palette (the
// PNG's own, or replaced by a RIFF palette named with "?palette=" in the
// texture name). TPalettedSubtexture holds indices, alpha and palette and
// writes them into textures; TPalettedTexture forwards drawing and pixels
// to the texture it generated, and writes it again when textures come back
// after a loss (TPT_TextureListener, one for all of them).
//
// Texture name options read: "?palette=NAME" (up to the next "?"); the
// picture is the name before its first "?", with ".png" appended when it
// does not end in ".png". Configuration read: none.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "core/classidentity.h"
#include "base/color.h"
#include "base/str.h"
#include "core/task.h"
#include "core/texture/texture.h"

namespace CV40 {

class TPalettedSubtexture {
 public:
  TPalettedSubtexture() = default;
  TPalettedSubtexture(const TPalettedSubtexture&) = delete;
  TPalettedSubtexture& operator=(const TPalettedSubtexture&) = delete;

  // Reads the picture's indices and palette (see the name options above).
  // False with one log line when the picture does not decode, has no
  // palette ("PICTURE [%s][%s] wasn't paletted!") or differs in size from
  // the alpha taken before; the subtexture then has no palette.
  bool LoadTexture(const CV52::str& name);
  // The alpha of every pixel of `texture`, whose size becomes the
  // subtexture's.
  void GrabAlphaData(const std::shared_ptr<CV52::TTexture>& texture);
  // A new blank texture of the subtexture's size, with alpha when it has
  // alpha; empty when the size is 0.
  std::shared_ptr<CV52::TTexture> GenerateTexture();
  // Writes every pixel (palette colour of its index, the pixel's alpha)
  // into `texture`, which must have the subtexture's size and has-alpha.
  void GrabTexture(const std::shared_ptr<CV52::TTexture>& texture);
  // Writes the region [left, right) x [top, bottom) into the texture's
  // top-left corner; nothing when the texture is smaller than the region.
  void GrabTextureSection(int32_t left, int32_t top, int32_t right, int32_t bottom,
                          const std::shared_ptr<CV52::TTexture>& texture);
  // Writes the region, clipped to the subtexture and the texture, at the
  // same coordinates of the texture.
  void GrabTextureSectionInPlace(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 const std::shared_ptr<CV52::TTexture>& texture);
  // Folds a picture too wide for one texture into two bands: each row's
  // columns from `split` on move to the same row of the lower band (row +
  // old height), from column 0; the arrays become newWidth x newHeight.
  void RecutToWidth(int32_t newWidth, int32_t newHeight, int32_t split);

  // Recolours with another 256-entry palette (not owned; must outlive the
  // subtexture's use of it); null goes back to the picture's own. Each
  // change starts a new palette version, so frames rendered with the old
  // palette are rendered again.
  void SetPalette(const CV52::TColor32* palette) {
    mPalette = palette ? palette : mOwnedPalette.get();
    if (++mPaletteVersion <= 0) mPaletteVersion = 1;
  }

  int32_t mWidth = 0;
  int32_t mHeight = 0;
  bool mHasAlpha = false;
  CV52::str mPictureName;
  CV52::str mPaletteName;
  std::unique_ptr<uint8_t[]> mIndices;
  std::unique_ptr<uint8_t[]> mAlpha;
  const CV52::TColor32* mPalette = nullptr;
  std::unique_ptr<CV52::TColor32[]> mOwnedPalette;
  // Never 0: a frame cache entry of version 0 is always stale.
  int32_t mPaletteVersion = 1;

 private:
  // Writes the region of the subtexture at (toX, toY) of `texture`.
  void WriteRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t toX, int32_t toY,
                   const std::shared_ptr<CV52::TTexture>& texture, CV52::TTexture::ELockModes mode);
  // The size of the alpha array (it comes from the ordinary texture).
  int32_t mAlphaWidth = 0;
  int32_t mAlphaHeight = 0;
};

class TPalettedTexture : public CV52::TTexture {
 public:
  TPalettedTexture();
  ~TPalettedTexture() override;

  JX_CLASS_IDENTITY(TPalettedTexture, CV52::TTexture)

  // A new paletted texture loaded from `name`; never shared by name.
  static std::shared_ptr<TPalettedTexture> Get(const CV52::str& name);

  // Alpha from the ordinary texture of `name`, indices and palette from the
  // picture, then the generated texture written. False (no generated
  // texture, the name reads "BLANK") when any step fails.
  bool LoadTexture(const CV52::str& name);
  // Writes the generated texture again from what is kept in memory.
  void TextureLost();

  void Restore() override {}
  using CV52::TTexture::DrawSprite;
  void DrawSprite(const CV52::TDrawSpec& spec) override;
  void CopyPixels(int x, int y, const CV52::TRect* source, const std::shared_ptr<CV52::TTexture>& destination) override;
  bool Lock(CV52::TColor32** pixels, uint32_t* pitch, ELockModes mode) override;
  void Unlock() override;
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  CV52::str GetName() override;
  bool IsSlow() override;
  bool IsRenderTarget() override;
  bool HasAlpha() override;
  void Clear() override;
  bool Save(const CV52::str& path, float quality) override;
  bool GetUV(float*, bool*) override { return false; }

  const std::shared_ptr<CV52::TTexture>& GetGeneratedTexture() const { return mTexture; }
  TPalettedSubtexture& GetSubtexture() { return mSubtexture; }

 private:
  std::shared_ptr<CV52::TTexture> mTexture;
  TPalettedSubtexture mSubtexture;
};

// Every live paletted texture, kept in the services context's process state.
std::set<TPalettedTexture*>& jxLivePalettedTextures();
// Whether the platform holds the refresh listener.
extern bool has_added_TPT;

// Runs after the platform restored textures: writes every paletted texture's
// generated texture again. Stays in its list.
class TPT_TextureListener : public CV52::TTask {
 public:
  ~TPT_TextureListener() override;
  bool DoTask() override;
};

// Palettes by name, for games that keep their own; nothing here adds to it.
using TPset = std::map<CV52::str, std::unique_ptr<CV52::TColor32[]>>;
extern TPset pset;

}  // namespace CV40
