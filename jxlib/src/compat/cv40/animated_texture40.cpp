/*
 * Loads a legacy sprite animation from its description file and draws one frame of it at a time.
 * Get looks the texture up by handle or builds it: ParseAnimation fills the frame table, then
 * LoadTextures needs that table to find, and perhaps re-cut, the image. After that a frame is
 * drawn either from its rectangle in mBacking or, for a paletted image, from a small cache of
 * frames filled on demand, with mBacking dropped. Textures whose pixels are computed here enter a
 * global set, through which a platform listener has them rebuilt after a texture loss.
 */
#include "compat/cv40/animated_texture40.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compat/cv40/animation_readers40.h"
#include "compat/cv40/shims.h"
#include "core/anim/animation_readers.h"
#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/image/image.h"
#include "core/platform.h"

namespace CV40 {

using namespace CV52;

// Plain pointers that keep nothing alive. The destructor takes each texture out again, so an entry
// does not outlast its object.
std::set<TAnimatedTexture40*> gTATSET;
// True while the platform holds the listener. The listener's destructor clears it, so the next
// registration installs a new one.
bool has_added_TAT = false;

namespace {

std::string Std(const str& s) { return std::string(s.get_utf8(), static_cast<size_t>(s.bytes())); }
str Str(const std::string& s) { return str(s.data(), static_cast<unsigned long>(s.size())); }

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters stay as they are,
// whatever the locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool Valid(const std::shared_ptr<TTexture>& texture) { return ValidAsset(texture); }

}  // namespace

// Cuts the text at its first question mark: "a.png?palette" becomes "a.png". Text without one is
// left alone.
void truncateQuestionMarks(str& text) {
  const std::string s = Std(text);
  const size_t q = s.find('?');
  if (q != std::string::npos) text = Str(s.substr(0, q));
}

// May be called more than once for a texture, as LoadTextures does for an image both paletted and
// slow: the set keeps one entry.
void RegisterTAT(TAnimatedTexture40* texture) {
  if (!texture) return;
  gTATSET.insert(texture);
  if (has_added_TAT) return;
  // Without a platform (tools, tests) there is no restore to listen to; the
  // next registration tries again.
  if (TPlatform* platform = TPlatform::GetInstance()) {
    platform->AdoptTextureRefreshListener(new TAT_TextureListener());
    has_added_TAT = true;
  }
}

TAT_TextureListener::~TAT_TextureListener() { has_added_TAT = false; }

// The copy keeps the loop valid when a destructor erases from the set. The copied pointers may
// then dangle, so each is looked up in the set before it is used.
bool TAT_TextureListener::DoTask() {
  // A texture may go while others rebuild: walk a copy.
  const std::vector<TAnimatedTexture40*> live(gTATSET.begin(), gTATSET.end());
  for (TAnimatedTexture40* texture : live)
    if (gTATSET.count(texture)) texture->TextureLost();
  return true;
}

// --- getting -----------------------------------------------------------------------

TAnimatedTexture40::TAnimatedTexture40() : mData(std::make_unique<TAnimatedTextureData40>()) {}

TAnimatedTexture40::~TAnimatedTexture40() { gTATSET.erase(this); }

// Built from the arguments as the caller gave them, before the description supplies defaults. An
// empty image and the same image named outright therefore make two separate assets: ("a", "", "")
// gives "a::".
str TAnimatedTexture40::GetHandle(const str& name, const str& image, const str& mask) {
  return name + ":" + image + ":" + mask;
}

// Null when there is no asset manager, no such asset, or an asset of another class; Get then loads
// the animation.
std::shared_ptr<TAnimatedTexture40> TAnimatedTexture40::InternalGet(const str& handle) {
  TAssetManager* manager = TAssetManager::GetInstance();
  if (!manager) return nullptr;
  const std::shared_ptr<TAsset> asset = manager->GetAsset(handle);
  return asset ? asset->GetCast<TAnimatedTexture40>() : nullptr;
}

// The asset is added under its handle only after both steps succeed, so a failed load leaves
// nothing behind and a later Get tries again. Without an asset manager the texture is still
// returned, just not shared.
std::shared_ptr<TAnimatedTexture40> TAnimatedTexture40::InternalNew(const str& name, const str& image,
                                                                    const str& mask) {
  auto texture = std::make_shared<TAnimatedTexture40>();
  texture->mData->mAssetName = name;
  if (!texture->ParseAnimation(image, mask) || !texture->LoadTextures()) return nullptr;
  texture->SetLoadState(kLoaded);
  if (TAssetManager* manager = TAssetManager::GetInstance())
    manager->AddAsset(GetHandle(name, image, mask), texture, false);
  return texture;
}

std::shared_ptr<TAnimatedTexture40> TAnimatedTexture40::Get(const str& name, const str& image, const str& mask) {
  if (auto found = InternalGet(GetHandle(name, image, mask))) return found;
  return InternalNew(name, image, mask);
}

// --- reading -----------------------------------------------------------------------

bool TAnimatedTexture40::ParseAnimation(const str& image, const str& mask) {
  TAnimatedTextureData40& d = *mData;
  // The name is tried as given, then with .xml, then with .anm. If both hero.xml and hero.anm
  // exist, "hero" reads the XML one.
  std::string path = Std(d.mAssetName);
  if (!TFile::Exists(Str(path))) {
    if (TFile::Exists(Str(path + ".xml")))
      path += ".xml";
    else if (TFile::Exists(Str(path + ".anm")))
      path += ".anm";
    else {
      jxWriteDbg(str::getFormatted("ERROR: Animation %s has no description file", jxLogExcerpt(d.mAssetName)));
      return false;
    }
  }
  TAnimationReadOptions options;
  options.mName = d.mAssetName;
  // Lua from a download or a writable root never runs: such a description
  // gets the default script.
  options.mAllowLua = jxAnimationLuaAllowed(Str(path));
  // The lower-case copy only chooses the reader; the file is opened under the path's own spelling,
  // which matters on case-sensitive file systems.
  const std::string lower = Lower(path);
  bool ok = false;
  if (lower.find(".xml") != std::string::npos) {
    ok = jxParseAnimationXml40(Str(path), d, options);
  } else if (lower.find(".anm") != std::string::npos) {
    std::vector<uint8_t> bytes;
    if (!jxReadWholeFile(Str(path), kAnimationFileMaxBytes, bytes, "animation")) return false;
    ok = jxParseAnimationAnm40(bytes.data(), bytes.size(), d, options);
  } else {
    jxWriteDbg(str::getFormatted("ERROR: Animation %s: no reader for %s", jxLogExcerpt(d.mAssetName),
                                 jxLogExcerpt(Str(path))));
    return false;
  }
  if (!ok) return false;
  const std::string asset = Std(d.mAssetName);
  // The folder keeps its trailing slash so that LoadTextures can simply prepend it: "anim/hero"
  // gives "anim/", and "hero" gives an empty folder.
  const size_t slash = asset.find_last_of("/\\");
  d.mImageFolder = slash == std::string::npos ? str() : Str(asset.substr(0, slash + 1));
  // Done after parsing, so that the caller's image and mask win over those of the description.
  if (!image.empty()) d.mImage = image;
  if (!mask.empty()) d.mMask = mask;
  // A description's own script with the very text of the default one counts
  // as the default too: it does the same.
  d.mDefaultScript = d.mScript == jxDefaultScript40(d.mFrames.size());
  return true;
}

bool TAnimatedTexture40::LoadTextures() {
  TAnimatedTextureData40& d = *mData;
  const str folder = d.mImageFolder;
  std::shared_ptr<TTexture> backing;
  // The image is looked for beside the description first, then under its bare name. With a mask,
  // image and mask are taken from the same place in each attempt.
  if (d.mMask.empty()) {
    backing = TTexture::GetIfPresent(folder + d.mImage);
    if (!Valid(backing)) backing = TTexture::GetIfPresent(d.mImage);
  } else {
    backing = TTexture::GetMergedIfPresent(folder + d.mImage, folder + d.mMask);
    if (!Valid(backing)) backing = TTexture::GetMergedIfPresent(d.mImage, d.mMask);
  }
  if (!Valid(backing)) {
    jxWriteDbg(str::getFormatted("ERROR: Animation %s: its image %s was not found", jxLogExcerpt(d.mAssetName),
                                 jxLogExcerpt(folder + d.mImage)));
    return false;
  }
  mBacking = backing;

  const std::string image = Std(d.mImage);
  // Both spellings need their own test, since "?palettized" does not contain "?palette".
  if (image.find("?palettized") != std::string::npos || image.find("?palette") != std::string::npos) {
    RegisterTAT(this);
    d.mPaletted = std::make_unique<TPalettedSubtexture>();
    // Reads the alpha from the backing, so it must come before the backing is re-cut or released
    // below. If the palette then fails to load, mPaletted is cleared and the image is handled as
    // an ordinary one.
    d.mPaletted->GrabAlphaData(mBacking);
    if (!d.mPaletted->LoadTexture(folder + d.mImage)) {
      jxWriteDbg(str::getFormatted("TAnimatedTexture40::[%s] was asked to be paletted but couldn't be.",
                                   jxLogExcerpt(folder + d.mImage)));
      d.mPaletted.reset();
    }
  }

  // Re-cuts a wide image into two halves stacked vertically. With a 1000 x 400 image and a frame
  // at x 450, 100 wide, the split moves from 500 to 550. A frame at (600, 0) moves to (50, 400),
  // and the new image is 550 wide, the larger half, and 800 high.
  if (IsSlow()) {
    RegisterTAT(this);
    const int32_t w = static_cast<int32_t>(mBacking->GetWidth());
    const int32_t h = static_cast<int32_t>(mBacking->GetHeight());
    int32_t split = w / 2;
    // Frames that cross the middle stay whole on the left.
    for (const TAnimationFrame& f : d.mFrames)
      if (f.mX < split) split = std::max(split, f.mX + f.mWidth);
    d.mSplit = split;
    for (TAnimationFrame& f : d.mFrames) {
      if (f.mX >= split) {
        f.mX -= split;
        f.mY += h;
      }
    }
    const int32_t newWidth = std::max(w - split, split);
    if (d.mPaletted) {
      d.mPaletted->RecutToWidth(newWidth, 2 * h, split);
    } else {
      std::shared_ptr<TTexture> cut = TTexture::Create(static_cast<uint32_t>(newWidth), static_cast<uint32_t>(2 * h),
                                                       mBacking->HasAlpha(), kTypePlain, str());
      if (!cut) {
        jxWriteDbg(str::getFormatted("ERROR: Animation %s: no %d x %d texture for its re-cut image",
                                     jxLogExcerpt(d.mAssetName),
                                     newWidth, 2 * h));
        return false;
      }
      // The uncut image is kept because TextureLost fills the cut one from it again. It must be
      // stored before mBacking is replaced, and CopyHalves needs both.
      d.mPreCut = mBacking;
      mBacking = cut;
      CopyHalves();
    }
  }

  // From here on the frames come from the palette data through the cache. The calls that forward
  // to mBacking then give their answers for a missing backing.
  if (d.mPaletted) {
    GenerateFrameCache();
    mBacking.reset();
    d.mPreCut.reset();
  }
  return true;
}

// Must match the frame shift in LoadTextures: what lay right of mSplit goes to x 0, one image
// height down. When the split reaches the full width there is no right half to copy.
void TAnimatedTexture40::CopyHalves() {
  TAnimatedTextureData40& d = *mData;
  if (!d.mPreCut || !mBacking) return;
  const int32_t w = static_cast<int32_t>(d.mPreCut->GetWidth());
  const int32_t h = static_cast<int32_t>(d.mPreCut->GetHeight());
  const TRect left(0, 0, d.mSplit, h);
  const TRect right(d.mSplit, 0, w, h);
  d.mPreCut->CopyPixels(0, 0, &left, mBacking);
  if (d.mSplit < w) d.mPreCut->CopyPixels(0, h, &right, mBacking);
}

void TAnimatedTexture40::GenerateFrameCache() {
  TAnimatedTextureData40& d = *mData;
  const int32_t frames = static_cast<int32_t>(d.mFrames.size());
  // Up to three frames get a slot each; beyond that, a quarter as many slots as frames, rounded
  // down: 4 frames share 1 slot, 10 share 2, 40 share 10.
  d.mCacheSize = frames <= 3 ? frames : frames / 4;
  d.mFrameCache.clear();
  d.mFrameCache.resize(static_cast<size_t>(d.mCacheSize));
  if (d.mWidestFrame <= 0 || d.mTallestFrame <= 0) return;
  for (TAnimatedTextureData40::SCacheEntry& entry : d.mFrameCache) {
    entry.mLastUse = d.mCacheUse;
    // Every slot has the size of the widest and tallest frame, so that any frame can later replace
    // any other in it.
    entry.mTexture = TTexture::Create(static_cast<uint32_t>(d.mWidestFrame), static_cast<uint32_t>(d.mTallestFrame),
                                      true, kTypePlain, str());
  }
}

std::shared_ptr<TTexture> TAnimatedTexture40::GetCurrentFrameTex() {
  TAnimatedTextureData40& d = *mData;
  if (d.mFrameCache.empty() || !d.mPaletted || !ValidFrame(d.mCurrentFrame)) return nullptr;
  // The palette version is part of the key: after a palette change the old slots no longer match,
  // and each frame is redrawn when it is next asked for.
  const int32_t version = d.mPaletted->mPaletteVersion;
  for (TAnimatedTextureData40::SCacheEntry& entry : d.mFrameCache) {
    if (entry.mFrame == d.mCurrentFrame && entry.mPaletteVersion == version) {
      entry.mLastUse = d.mCacheUse++;
      return entry.mTexture;
    }
  }
  // No match, so the slot unused for longest is refilled. With the counter at 9 and slots last
  // used at 5 and 7, the ages are 4 and 2 and the first one goes.
  TAnimatedTextureData40::SCacheEntry* oldest = &d.mFrameCache.front();
  for (TAnimatedTextureData40::SCacheEntry& entry : d.mFrameCache)
    if (d.mCacheUse - entry.mLastUse > d.mCacheUse - oldest->mLastUse) oldest = &entry;
  const TAnimationFrame& f = d.mFrames[static_cast<size_t>(d.mCurrentFrame)];
  d.mPaletted->GrabTextureSection(f.mX, f.mY, f.mX + f.mWidth, f.mY + f.mHeight, oldest->mTexture);
  oldest->mFrame = d.mCurrentFrame;
  oldest->mPaletteVersion = version;
  oldest->mLastUse = d.mCacheUse++;
  return oldest->mTexture;
}

void TAnimatedTexture40::TextureLost() {
  TAnimatedTextureData40& d = *mData;
  if (d.mPaletted) {
    if (!d.mFrameCache.empty()) {
      // Marks the slots stale instead of redrawing them; GetCurrentFrameTex refills each on
      // demand. This relies on 0 differing from the palette's current version.
      for (TAnimatedTextureData40::SCacheEntry& entry : d.mFrameCache) entry.mPaletteVersion = 0;
    } else {
      d.mPaletted->GrabTexture(mBacking);
    }
  } else if (d.mPreCut) {
    // Only the pixels are restored. The frame rectangles were shifted once in LoadTextures and
    // must not be shifted again.
    CopyHalves();
  }
}

// --- frames --------------------------------------------------------------------------

void TAnimatedTexture40::SetCurrentFrame(int frame) {
  // With ten frames, -1 to 9 are accepted; -2 or 10 leaves the current frame as it was.
  if (frame < -1 || frame >= GetNumFrames()) return;
  mData->mCurrentFrame = frame;
}

TPoint TAnimatedTexture40::GetRegistrationPoint(int frame) const {
  if (!ValidFrame(frame)) return TPoint(0, 0);
  const TAnimationFrame& f = mData->mFrames[static_cast<size_t>(frame)];
  return TPoint(f.mRegX, f.mRegY);
}

TRect TAnimatedTexture40::GetBoundingBox(int frame) const {
  if (!ValidFrame(frame)) return TRect(0, 0, 0, 0);
  const TAnimationFrame& f = mData->mFrames[static_cast<size_t>(frame)];
  // The box is relative to the registration point: a 64 x 32 frame registered at (20, 30) gives
  // (-20, -30, 44, 2).
  return TRect(-f.mRegX, -f.mRegY, f.mWidth - f.mRegX, f.mHeight - f.mRegY);
}

// --- drawing -------------------------------------------------------------------------

void TAnimatedTexture40::DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags) {
  TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
  spec.mMatrix.Rotate(rotation);
  DrawSprite(spec);
}

void TAnimatedTexture40::DrawSprite(const TVec2& pos, float alpha, float scale, float rotation, const TVec2* center,
                                    int flags) {
  TDrawSpec spec(pos, alpha, scale, static_cast<unsigned>(flags));
  spec.mMatrix.Rotate(rotation);
  // Without a centre the flag is not added here, and the final DrawSprite turns the frame about
  // its registration point.
  if (center) {
    spec.mCenter = *center;
    spec.mFlags |= TDrawSpec::kUseCenter;
  }
  DrawSprite(spec);
}

// The cache argument is ignored; the texture uses its own frame cache.
void TAnimatedTexture40::DrawSprite(CV34::TAnimatedTextureCache*, const TVec2& pos, float alpha, float scale,
                                    float rotation, const TVec2* center, int flags) {
  DrawSprite(pos, alpha, scale, rotation, center, flags);
}

void TAnimatedTexture40::DrawSprite(const TVec2& pos, float alpha, float scaleX, float scaleY, float rotation,
                                    const TVec2* center, const TColor* tint, int flags, const TRect* source) {
  TDrawSpec spec(pos, alpha, 1.0f, static_cast<unsigned>(flags));
  spec.mMatrix.Scale(scaleX, scaleY);
  // The position is written again after scaling, so that it ends up at pos whatever Scale did to
  // that row.
  spec.mMatrix.m[2][0] = pos.x;
  spec.mMatrix.m[2][1] = pos.y;
  spec.mMatrix.Rotate(rotation);
  if (tint) spec.mTint = *tint;
  // The rectangle is relative to the frame's top left corner, not to the whole image; the final
  // DrawSprite moves it into place.
  if (source) {
    spec.mSourceRect = *source;
    spec.mFlags |= TDrawSpec::kUseSourceRect;
  }
  if (center) {
    spec.mCenter = *center;
    spec.mFlags |= TDrawSpec::kUseCenter;
  }
  DrawSprite(spec);
}

void TAnimatedTexture40::DrawSprite(CV34::TAnimatedTextureCache*, const TVec2& pos, float alpha, float scaleX,
                                    float scaleY, float rotation, const TVec2* center, const TColor* tint, int flags,
                                    const TRect* source) {
  DrawSprite(pos, alpha, scaleX, scaleY, rotation, center, tint, flags, source);
}

void TAnimatedTexture40::DrawSprite(const TDrawSpec& spec) {
  TAnimatedTextureData40& d = *mData;
  if (!ValidFrame(d.mCurrentFrame)) return;
  const TAnimationFrame& f = d.mFrames[static_cast<size_t>(d.mCurrentFrame)];
  if (f.mWidth == 0) return;
  // A copy, since centre, matrix, source and alpha are all adjusted below and the caller's spec
  // must stay unchanged.
  TDrawSpec s = spec;
  if (!(s.mFlags & TDrawSpec::kUseCenter)) {
    s.mFlags |= TDrawSpec::kUseCenter;
    float cx = static_cast<float>(f.mRegX);
    float cy = static_cast<float>(f.mRegY);
    // Mirroring moves the registration point to the other side of the frame: at x 20 in a frame 64
    // wide it becomes 44. A centre given by the caller is used unmirrored.
    if (s.mFlags & TDrawSpec::kMirrorX) cx = static_cast<float>(f.mWidth) - cx;
    if (s.mFlags & TDrawSpec::kMirrorY) cy = static_cast<float>(f.mHeight) - cy;
    s.mCenter = TVec2(cx, cy);
  }
  if (f.HasTransform()) s.mMatrix = f.TransformMatrix() * s.mMatrix;
  const TRect frame(f.mX, f.mY, f.mX + f.mWidth, f.mY + f.mHeight);
  if (!(s.mFlags & TDrawSpec::kUseSourceRect)) {
    s.mSourceRect = frame;
    s.mFlags |= TDrawSpec::kUseSourceRect;
  } else {
    // Moves the source into the image and clips it to the frame, so that neighbouring frames do
    // not show. For a 64 x 32 frame at (100, 50), the source (10, 0, 80, 20) becomes (110, 50,
    // 180, 70), clipped to (110, 50, 164, 70).
    const TRect moved(s.mSourceRect.left + f.mX, s.mSourceRect.top + f.mY, s.mSourceRect.right + f.mX,
                      s.mSourceRect.bottom + f.mY);
    s.mSourceRect.Intersect(moved, frame);
    // A source rectangle wholly outside the frame shows nothing of it.
    if (s.mSourceRect.right <= s.mSourceRect.left || s.mSourceRect.bottom <= s.mSourceRect.top) return;
  }
  // The frame's own alpha multiplies the caller's: 0.5 and 0.5 draw at 0.25.
  s.mAlpha *= f.mAlpha;
  if (d.mFrameCache.empty()) {
    // A paletted image whose cache came out empty has nothing to draw.
    if (!mBacking) return;
    if (d.mPaletted)
      d.mPaletted->GrabTextureSectionInPlace(s.mSourceRect.left, s.mSourceRect.top, s.mSourceRect.right,
                                             s.mSourceRect.bottom, mBacking);
    mBacking->DrawSprite(s);
    return;
  }
  // A cache slot holds its frame at the top left corner, so the frame's place in the image is
  // taken off again: (110, 50, 164, 70) becomes (10, 0, 64, 20).
  s.mSourceRect = TRect(s.mSourceRect.left - f.mX, s.mSourceRect.top - f.mY, s.mSourceRect.right - f.mX,
                        s.mSourceRect.bottom - f.mY);
  if (const std::shared_ptr<TTexture> cached = GetCurrentFrameTex()) cached->DrawSprite(s);
}

// --- pixels and forwarding ----------------------------------------------------------

void TAnimatedTexture40::CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) {
  // The source here is in the coordinates of the whole backing image, not of the current frame.
  if (!mBacking) return;
  if (mData->mPaletted) {
    if (source)
      mData->mPaletted->GrabTextureSectionInPlace(source->left, source->top, source->right, source->bottom, mBacking);
    else
      mData->mPaletted->GrabTexture(mBacking);
  }
  mBacking->CopyPixels(x, y, source, destination);
}

// Locks the whole backing image. On false without a backing, pixels and pitch are left unset, so
// the caller must check the result.
bool TAnimatedTexture40::Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) {
  return mBacking && mBacking->Lock(pixels, pitch, mode);
}

void TAnimatedTexture40::Unlock() {
  if (mBacking) mBacking->Unlock();
}

// The size is that of the current frame, 0 without a valid one, so it can change with
// SetCurrentFrame. TAnimatedSprite40::GetRect mirrors the registration point with it.
uint32_t TAnimatedTexture40::GetWidth() {
  return ValidFrame(mData->mCurrentFrame)
             ? static_cast<uint32_t>(mData->mFrames[static_cast<size_t>(mData->mCurrentFrame)].mWidth)
             : 0;
}

uint32_t TAnimatedTexture40::GetHeight() {
  return ValidFrame(mData->mCurrentFrame)
             ? static_cast<uint32_t>(mData->mFrames[static_cast<size_t>(mData->mCurrentFrame)].mHeight)
             : 0;
}

str TAnimatedTexture40::GetName() { return mBacking ? mBacking->GetName() : str("BLANK"); }
// LoadTextures asks this before re-cutting, to decide whether to; afterwards the answer is that of
// the new texture.
bool TAnimatedTexture40::IsSlow() { return mBacking && mBacking->IsSlow(); }
bool TAnimatedTexture40::IsRenderTarget() { return mBacking && mBacking->IsRenderTarget(); }
bool TAnimatedTexture40::HasAlpha() { return mBacking && mBacking->HasAlpha(); }

void TAnimatedTexture40::Clear() {
  if (mBacking) mBacking->Clear();
}

// Writes the whole backing image rather than the current frame.
bool TAnimatedTexture40::Save(const str& path, float quality) { return mBacking && mBacking->Save(path, quality); }

bool TAnimatedTexture40::GetUV(float* uv, bool* rotated) { return mBacking && mBacking->GetUV(uv, rotated); }

}  // namespace CV40
