/*
 * Turns 8-bit indices, a palette and separate alpha into the pixels of an ordinary texture. A load
 * takes the alpha first, then the indices and palette, then creates the texture and writes it; the
 * arrays stay in memory, so the same write can be repeated after a loss or with another palette.
 * The region writers clip their arguments and share one unclipped inner loop. Live textures are
 * kept in a set of raw pointers that the constructor and destructor maintain and the refresh
 * listener walks.
 */
#include "compat/cv40/paletted_texture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "compat/cv35/png_load.h"
#include "base/debug.h"
#include "core/image/image.h"
#include "core/platform.h"
#include "core/services.h"

namespace CV40 {

using namespace CV52;

// Set when a listener is handed to the platform and cleared by the listener's destructor, so the
// next texture constructed after that installs a new one.
bool has_added_TPT = false;
TPset pset;

namespace {

// A type of its own, because the process state is asked for its entries by type.
struct SLivePalettedTextures {
  std::set<TPalettedTexture*> mLive;
};

// Picture and palette file names from a texture name (see the header).
void SplitName(const str& name, str& picture, str& palette) {
  const std::string text(name.get_utf8(), static_cast<size_t>(name.bytes()));
  std::string base = text.substr(0, text.find('?'));
  const std::string kPng = ".png";
  // The length test comes first because the subtraction would wrap around for a name shorter than
  // the suffix.
  if (base.size() < kPng.size() || base.compare(base.size() - kPng.size(), kPng.size(), kPng) != 0) base += kPng;
  picture = str(base.c_str());
  palette = str();
  const std::string kOption = "?palette=";
  const size_t at = text.find(kOption);
  if (at == std::string::npos) return;
  const size_t start = at + kOption.size();
  const size_t end = text.find('?', start);
  palette = str(text.substr(start, end == std::string::npos ? std::string::npos : end - start).c_str());
}

// Unlocks on leaving the scope.
class TLockScope {
 public:
  TLockScope(TTexture& texture, TTexture::ELockModes mode) : mTexture(texture) {
    mLocked = texture.Lock(&mPixels, &mPitch, mode) && mPixels;
  }
  ~TLockScope() {
    // Only a lock that was obtained is released.
    if (mLocked) mTexture.Unlock();
  }
  // A copy would unlock the same texture a second time.
  TLockScope(const TLockScope&) = delete;
  TLockScope& operator=(const TLockScope&) = delete;
  bool Locked() const { return mLocked; }
  // The pitch counts pixels, not bytes, since it is added to a TColor32 pointer.
  TColor32* Row(uint32_t y) const { return mPixels + size_t{y} * mPitch; }

 private:
  TTexture& mTexture;
  TColor32* mPixels = nullptr;
  uint32_t mPitch = 0;
  bool mLocked = false;
};

}  // namespace

std::set<TPalettedTexture*>& jxLivePalettedTextures() {
  return TEngineServices::Get().mProcessState.Get<SLivePalettedTextures>().mLive;
}

// --- TPalettedSubtexture -----------------------------------------------------------

bool TPalettedSubtexture::LoadTexture(const str& name) {
  // Everything is read into locals and moved into the members only after the last check, so a
  // failed load does not leave a mix of old and new arrays.
  str picture, paletteName;
  SplitName(name, picture, paletteName);
  TImagePixels indices;
  int32_t width = 0, height = 0;
  bool hasAlpha = false;
  std::unique_ptr<TColor32[]> palette;
  if (!CV35::EzPngLoadImage(picture, indices, width, height, hasAlpha, paletteName, &palette, true)) return false;
  // The picture decoded but brought no palette, so its pixels cannot be used as indices.
  if (!palette) {
    jxWriteDbg(str::getFormatted("PICTURE [%s][%s] wasn't paletted!", jxLogExcerpt(picture),
                                 jxLogExcerpt(paletteName)));
    return false;
  }
  // The alpha came from the ordinary texture: both arrays are read pixel
  // for pixel, so they must agree.
  if (mAlpha && (mAlphaWidth != width || mAlphaHeight != height)) {
    jxWriteDbg(str::getFormatted("PICTURE [%s]: its texture is %d x %d but the picture is %d x %d",
                                 jxLogExcerpt(picture),
                                 mAlphaWidth, mAlphaHeight, width, height));
    return false;
  }
  const size_t count = size_t(width) * size_t(height);
  // The non-throwing form turns a lack of memory into a logged failure.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count]);
  if (!bytes) {
    jxWriteDbg(str::getFormatted("PICTURE [%s]: out of memory", jxLogExcerpt(picture)));
    return false;
  }
  // One byte per pixel with no padding between rows: pixel (x, y) is at y * width + x, which is
  // how WriteRegion and RecutToWidth address it.
  std::memcpy(bytes.get(), indices.Bytes(), count);
  mIndices = std::move(bytes);
  mWidth = width;
  mHeight = height;
  mHasAlpha = hasAlpha;
  mPictureName = picture;
  mPaletteName = paletteName;
  mOwnedPalette = std::move(palette);
  // A palette set earlier through SetPalette is replaced by the picture's own here.
  mPalette = mOwnedPalette.get();
  return true;
}

// Call this before LoadTexture, which compares the picture's size with the alpha's. The old alpha
// is dropped first, so after any early return there is none and the palette colours keep their own
// alpha.
void TPalettedSubtexture::GrabAlphaData(const std::shared_ptr<TTexture>& texture) {
  mAlpha.reset();
  mAlphaWidth = mAlphaHeight = 0;
  if (!texture) return;
  const uint32_t width = texture->GetWidth(), height = texture->GetHeight();
  // The size is checked before it is multiplied for the allocation below.
  if (width == 0 || height == 0 || !jxCheckImageSize(texture->GetName().get_utf8(), width, height)) return;
  TLockScope lock(*texture, TTexture::kLockReadOnly);
  if (!lock.Locked()) {
    jxWriteDbg(str::getFormatted("PICTURE [%s]: its texture does not give its pixels",
                                 jxLogExcerpt(texture->GetName())));
    return;
  }
  std::unique_ptr<uint8_t[]> alpha(new (std::nothrow) uint8_t[size_t{width} * height]);
  if (!alpha) return;
  // Rows are read by the texture's pitch but stored without gaps. With width 5 and pitch 8, pixel
  // (2, 1) is read at 10 and stored at 7.
  for (uint32_t y = 0; y < height; ++y) {
    const TColor32* row = lock.Row(y);
    for (uint32_t x = 0; x < width; ++x) alpha[size_t{y} * width + x] = row[x].Alpha();
  }
  mAlpha = std::move(alpha);
  mWidth = mAlphaWidth = static_cast<int32_t>(width);
  mHeight = mAlphaHeight = static_cast<int32_t>(height);
}

std::shared_ptr<TTexture> TPalettedSubtexture::GenerateTexture() {
  if (mWidth <= 0 || mHeight <= 0) return nullptr;
  // Size and has-alpha come from the same members that GrabTexture compares, and it skips a
  // texture that differs in either.
  return TTexture::Create(static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight), mHasAlpha,
                          TTexture::kTypePlain, str());
}

// Does no clipping and does not check the palette: callers must keep the region inside both the
// subtexture and the texture, and have a palette set.
void TPalettedSubtexture::WriteRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t toX,
                                      int32_t toY, const std::shared_ptr<TTexture>& texture,
                                      TTexture::ELockModes mode) {
  if (!mIndices || left >= right || top >= bottom) return;
  TLockScope lock(*texture, mode);
  if (!lock.Locked()) return;
  // One offset addresses both arrays, so alpha of another size is left out rather than read at
  // wrong places.
  const bool alpha = mAlpha && mAlphaWidth == mWidth && mAlphaHeight == mHeight;
  for (int32_t y = top; y < bottom; ++y) {
    // The pointer is shifted so that the source column can index it directly. With left 10 and toX
    // 0, out[10] is column 0 of the texture.
    TColor32* out = lock.Row(static_cast<uint32_t>(toY + y - top)) + (toX - left);
    const size_t row = size_t(y) * size_t(mWidth);
    for (int32_t x = left; x < right; ++x) {
      TColor32 c = mPalette[mIndices[row + x]];
      // The pixel's alpha replaces that of the palette colour; without an alpha array the
      // palette's alpha stays.
      if (alpha) c.SetAlpha(mAlpha[row + x]);
      out[x] = c;
    }
  }
}

void TPalettedSubtexture::GrabTexture(const std::shared_ptr<TTexture>& texture) {
  if (!mPalette || !texture || !mIndices) return;
  // The write below covers the full size unclipped, so the texture must match exactly; otherwise
  // it is left as it was.
  if (texture->GetWidth() != static_cast<uint32_t>(mWidth) || texture->GetHeight() != static_cast<uint32_t>(mHeight) ||
      texture->HasAlpha() != mHasAlpha)
    return;
  WriteRegion(0, 0, mWidth, mHeight, 0, 0, texture, TTexture::kLockWriteOnly);
}

// Clipping happens before placement, so the part that remains starts at the corner: left -4 and
// right 12 become columns 0 to 11, written to columns 0 to 11 and not from column 4.
void TPalettedSubtexture::GrabTextureSection(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                             const std::shared_ptr<TTexture>& texture) {
  if (!texture) return;
  if (!mPalette) {
    jxWriteDbg("Tried to use a Paletted Texture with NULL PALETTE");
    return;
  }
  // Only what the subtexture holds is read.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, mWidth);
  bottom = std::min(bottom, mHeight);
  if (left >= right || top >= bottom) return;
  if (texture->GetWidth() < static_cast<uint32_t>(right - left) ||
      texture->GetHeight() < static_cast<uint32_t>(bottom - top))
    return;
  WriteRegion(left, top, right, bottom, 0, 0, texture, TTexture::kLockWriteOnly);
}

void TPalettedSubtexture::GrabTextureSectionInPlace(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                    const std::shared_ptr<TTexture>& texture) {
  if (!texture) return;
  if (!mPalette) {
    jxWriteDbg("Tried to use a Paletted Texture with NULL PALETTE");
    return;
  }
  // Capped so that a huge unsigned size does not turn negative in the cast.
  const int32_t textureWidth = static_cast<int32_t>(std::min<uint32_t>(texture->GetWidth(), INT32_MAX));
  const int32_t textureHeight = static_cast<int32_t>(std::min<uint32_t>(texture->GetHeight(), INT32_MAX));
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min({right, mWidth, textureWidth});
  bottom = std::min({bottom, mHeight, textureHeight});
  if (left >= right || top >= bottom) return;
  // Write-only access is asked for only when every pixel of the texture is replaced; otherwise the
  // pixels around the region have to be kept.
  const bool whole = left == 0 && top == 0 && right == textureWidth && bottom == textureHeight;
  WriteRegion(left, top, right, bottom, left, top, texture,
              whole ? TTexture::kLockWriteOnly : TTexture::kLockReadWrite);
}

// Example: a 3000 x 500 picture with split 2048 recut to 2048 x 1000. Column 2100 of row 10 moves
// to column 52 of row 510, and the lower band uses 952 columns. Unusable sizes or a lack of memory
// leave the subtexture unchanged.
void TPalettedSubtexture::RecutToWidth(int32_t newWidth, int32_t newHeight, int32_t split) {
  if (!mIndices) return;
  if (newWidth <= 0 || newHeight <= 0 || split < 0 ||
      !jxCheckImageSize(mPictureName.get_utf8(), static_cast<uint64_t>(newWidth), static_cast<uint64_t>(newHeight)))
    return;
  const size_t count = size_t(newWidth) * size_t(newHeight);
  const bool alpha = mAlpha && mAlphaWidth == mWidth && mAlphaHeight == mHeight;
  // Zeroed, because the fold does not reach every cell: whatever it leaves out keeps index 0 and,
  // in the alpha array, alpha 0.
  std::unique_ptr<uint8_t[]> indices(new (std::nothrow) uint8_t[count]());
  std::unique_ptr<uint8_t[]> alphas(alpha ? new (std::nothrow) uint8_t[count]() : nullptr);
  if (!indices || (alpha && !alphas)) {
    jxWriteDbg(str::getFormatted("PICTURE [%s]: out of memory", jxLogExcerpt(mPictureName)));
    return;
  }
  // Indices and alpha go through the same fold, so they still agree pixel for pixel.
  auto move = [&](const uint8_t* from, uint8_t* to) {
    for (int32_t y = 0; y < mHeight; ++y) {
      const uint8_t* row = from + size_t(y) * size_t(mWidth);
      // Columns before the split stay; the rest go to the lower band.
      const int32_t left = std::min({split, mWidth, newWidth});
      // Rows and columns that do not fit the new size are dropped, in both bands.
      if (y < newHeight) std::memcpy(to + size_t(y) * size_t(newWidth), row, size_t(left));
      const int32_t lower = y + mHeight;
      // Becomes 0 when the split lies at or beyond the picture's width, and then nothing goes to
      // the lower band.
      const int32_t right = std::min(mWidth - std::min(split, mWidth), newWidth);
      if (lower < newHeight && right > 0)
        std::memcpy(to + size_t(lower) * size_t(newWidth), row + std::min(split, mWidth), size_t(right));
    }
  };
  move(mIndices.get(), indices.get());
  if (alpha) move(mAlpha.get(), alphas.get());
  mIndices = std::move(indices);
  if (alpha) {
    mAlpha = std::move(alphas);
    mAlphaWidth = newWidth;
    mAlphaHeight = newHeight;
  }
  // Changed only after both folds, which read the old width and height through these members.
  mWidth = newWidth;
  mHeight = newHeight;
}

// --- TPalettedTexture ---------------------------------------------------------------

TPalettedTexture::TPalettedTexture() {
  // The set holds plain pointers and does not keep the texture alive; the destructor takes the
  // entry out again.
  jxLivePalettedTextures().insert(this);
  if (has_added_TPT) return;
  // Without a platform (tools, tests) there is no restore to listen to; the
  // next texture tries again.
  if (TPlatform* platform = TPlatform::GetInstance()) {
    platform->AdoptTextureRefreshListener(new TPT_TextureListener());
    has_added_TPT = true;
  }
}

TPalettedTexture::~TPalettedTexture() { jxLivePalettedTextures().erase(this); }

// Returns an object even when loading fails; the load state tells the two cases apart.
std::shared_ptr<TPalettedTexture> TPalettedTexture::Get(const str& name) {
  auto texture = std::make_shared<TPalettedTexture>();
  texture->SetLoadState(texture->LoadTexture(name) ? kLoaded : kLoadFailed);
  return texture;
}

bool TPalettedTexture::LoadTexture(const str& name) {
  // Dropped first, so a load that fails later does not go on showing the previous picture.
  mTexture.reset();
  // Without an ordinary texture this clears the alpha, and the picture is written with the
  // palette's own.
  mSubtexture.GrabAlphaData(TTexture::GetIfPresent(name));
  if (!mSubtexture.LoadTexture(name)) return false;
  mTexture = mSubtexture.GenerateTexture();
  if (!mTexture) {
    jxWriteDbg(str::getFormatted("PICTURE [%s]: no texture could be made for it",
                                 jxLogExcerpt(mSubtexture.mPictureName)));
    return false;
  }
  mSubtexture.GrabTexture(mTexture);
  return true;
}

// Needs no file: indices, alpha and the palette now set are still in memory. Does nothing when no
// texture was generated.
void TPalettedTexture::TextureLost() { mSubtexture.GrabTexture(mTexture); }

// This and the forwards below tolerate a failed load: without a generated texture they draw
// nothing and report 0 or false.
void TPalettedTexture::DrawSprite(const TDrawSpec& spec) {
  if (mTexture) mTexture->DrawSprite(spec);
}

void TPalettedTexture::CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) {
  if (mTexture) mTexture->CopyPixels(x, y, source, destination);
}

bool TPalettedTexture::Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) {
  return mTexture && mTexture->Lock(pixels, pitch, mode);
}

void TPalettedTexture::Unlock() {
  if (mTexture) mTexture->Unlock();
}

uint32_t TPalettedTexture::GetWidth() { return mTexture ? mTexture->GetWidth() : 0; }
uint32_t TPalettedTexture::GetHeight() { return mTexture ? mTexture->GetHeight() : 0; }
// The name is that of the generated texture, not the one passed to LoadTexture.
str TPalettedTexture::GetName() { return mTexture ? mTexture->GetName() : str("BLANK"); }
bool TPalettedTexture::IsSlow() { return mTexture && mTexture->IsSlow(); }
bool TPalettedTexture::IsRenderTarget() { return mTexture && mTexture->IsRenderTarget(); }
bool TPalettedTexture::HasAlpha() { return mTexture && mTexture->HasAlpha(); }

void TPalettedTexture::Clear() {
  if (mTexture) mTexture->Clear();
}

bool TPalettedTexture::Save(const str& path, float quality) { return mTexture && mTexture->Save(path, quality); }

// --- TPT_TextureListener -------------------------------------------------------------

TPT_TextureListener::~TPT_TextureListener() { has_added_TPT = false; }

bool TPT_TextureListener::DoTask() {
  // A texture may go while others are written: walk a copy.
  const std::set<TPalettedTexture*>& all = jxLivePalettedTextures();
  const std::vector<TPalettedTexture*> live(all.begin(), all.end());
  // The set is a reference and shows removals made during the walk, so a texture destroyed
  // meanwhile is skipped instead of being called through a dead pointer.
  for (TPalettedTexture* texture : live)
    if (all.count(texture)) texture->TextureLost();
  return true;
}

}  // namespace CV40
