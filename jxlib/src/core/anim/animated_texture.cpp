/*
 * Turns a description file and its image into a texture that shows one frame at a time. Get
 * resolves a name and answers the registered texture, or makes and registers a new one. Process
 * then parses the description, fetches the backing image and makes the frame textures, in that
 * order because each step reads what the one before left in mData. Drawing and size queries load
 * on demand and go by mCurrentFrame, while Lock, Save and Clear work on the whole backing image
 * when there is one and on the current frame otherwise.
 */
#include "core/anim/animated_texture.h"

#include <atomic>
#include <string>
#include <utility>

#include "core/anim/animation_readers.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/image/image.h"
#include "core/texture/proxytexture.h"
#include "core/texture/surfacetexture.h"
#include "core/texture/tileatlas.h"

namespace CV52 {

namespace {

// Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool BaseEndsWith(const std::string& s, const char* tail) {
  const size_t n = std::char_traits<char>::length(tail);
  // The size test comes first, because s.size() - n would wrap around for a string shorter than
  // the tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The value of an "option=" after the name's "?", up to the next "," or
// "?"; false when the option is not there.
bool OptionValue(const std::string& name, const char* option, std::string* value) {
  const size_t q = name.find('?');
  if (q == std::string::npos) return false;
  const size_t at = name.find(option, q);
  if (at == std::string::npos) return false;
  const size_t start = at + std::char_traits<char>::length(option);
  // For "walk.xml?mask=m.png,norotate" and "mask=" the value ends at the comma: "m.png". An option
  // with nothing after it still answers true, with an empty value.
  const size_t end = name.find_first_of(",?", start);
  *value = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return true;
}

// Searching from the "?" on keeps a file whose own name holds the word from switching the option
// on.
bool HasOption(const std::string& name, const char* option) {
  const size_t q = name.find('?');
  return q != std::string::npos && name.find(option, q) != std::string::npos;
}

str Str(const std::string& s) { return str(s.data(), static_cast<unsigned long>(s.size())); }

// "animreadoldscript", read for every description parsed: one look-up beside
// reading a file costs nothing, and a change takes effect at the next parse.
bool ReadOldScript() { return TConfig::IsEnabled(str("animreadoldscript")); }

}  // namespace

// The third column is not written here: the 0, 0, 1 in it must come from a default-made TMat3.
TMat3 TAnimationFrame::TransformMatrix() const {
  TMat3 m;
  m.m[0][0] = mTransform[0];
  m.m[0][1] = mTransform[1];
  m.m[1][0] = mTransform[2];
  m.m[1][1] = mTransform[3];
  m.m[2][0] = mTransform[4];
  m.m[2][1] = mTransform[5];
  return m;
}

void TAnimatedTextureData::CreateProxyTextures() {
  const std::string base = TAsset::BaseName(mAssetName).get_utf8();
  mFrameTextures.clear();
  mFrameTextures.reserve(mFrames.size());
  TAssetManager* manager = TAssetManager::GetInstance();
  for (size_t i = 0; i < mFrames.size(); ++i) {
    TAnimationFrame& f = mFrames[i];
    std::shared_ptr<TTexture> texture;
    if (mBacking) {
      // The rectangle takes edges, not a size: a 32 by 16 frame at (10, 20) gives (10, 20, 42,
      // 36).
      const TRect rect(f.mX, f.mY, f.mX + f.mWidth, f.mY + f.mHeight);
      str name;
      if (mUseFrameNames) {
        // With image folder "img/", the frame "walk:01.png" is stored back as "walk/01.png" and
        // its texture is named "img/walk/01": the name is cut at its first dot.
        std::string frameName = f.mName.get_utf8();
        for (char& c : frameName)
          if (c == ':') c = '/';
        f.mName = Str(frameName);
        const size_t dot = frameName.find('.');
        if (dot != std::string::npos) frameName.resize(dot);
        name = mImageFolder + Str(frameName);
      } else {
        name = str::getFormatted("%s[%d]", Str(base), static_cast<int>(i));
      }
      texture = TProxyTexture::Create(name, rect, mBacking, false);
    } else if (std::shared_ptr<TTileTextureDescriptor> d = TTileTextureDescriptor::Get(f.mName, false)) {
      texture = d->GetOrCreateTileTexture();
      if (texture && texture->GetLoadState() == TAsset::kNotLoaded) texture->InternalLoadNow();
    } else if (manager) {
      // Frames another texture of this very name (options included, as
      // LoadTextures looked for them) already made.
      if (std::shared_ptr<TAsset> known =
              manager->GetAsset(str::getFormatted("%s[%d]", mAssetName, static_cast<int>(i))))
        texture = known->GetCast<TTexture>();
    }
    // A null is pushed too, so that index i here stays frame i of mFrames; FrameTexture relies on
    // it.
    mFrameTextures.push_back(std::move(texture));
  }
}

// mData is made here and never replaced, so the methods use it without a null test.
TAnimatedTexture::TAnimatedTexture() : mData(std::make_unique<TAnimatedTextureData>()) {}

TAnimatedTexture::~TAnimatedTexture() = default;

// Only the file part is lowered and the options keep their case: "Walk?image=B.png" tries
// "walk.xml", then "walk.ani", and answers the first that exists with "?image=B.png" behind it. A
// name given as "walk.xml" falls back to "walk.ani" as well.
str TAnimatedTexture::Find(const str& name) {
  const std::string full = name.get_utf8();
  const size_t q = full.find('?');
  std::string base = Lower(full.substr(0, q));
  const std::string options = q == std::string::npos ? std::string() : full.substr(q);
  if (!BaseEndsWith(base, ".xml") && !BaseEndsWith(base, ".ani")) base += ".xml";
  if (TFile::Exists(Str(base))) return Str(base + options);
  const size_t xml = base.find(".xml");
  if (xml != std::string::npos) base.replace(xml, 4, ".ani");
  if (TFile::Exists(Str(base))) return Str(base + options);
  return str();
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::InternalGet(const str& name) {
  TAssetManager* manager = TAssetManager::GetInstance();
  if (!manager) return nullptr;
  std::shared_ptr<TAsset> asset = manager->GetAsset(name);
  return asset ? asset->GetCast<TAnimatedTexture>() : nullptr;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const str& name, bool now) {
  const str resolved = Find(name);
  if (resolved.empty()) return nullptr;
  // The look-up uses the resolved name, options included: "walk" and "Walk.xml" share one texture,
  // while "walk?norotate" is another.
  if (std::shared_ptr<TAnimatedTexture> known = InternalGet(resolved)) return known;
  std::string mask;
  // Tested before InternalNew, which registers the texture at once: a failure after that would
  // leave an entry for a texture the caller never got.
  if (OptionValue(resolved.get_utf8(), "mask=", &mask) && TSurfaceTexture::Find(Str(mask)).empty()) {
    jxWriteDbg(str::getFormatted("ERROR: Animation %s: the mask image %s does not exist", jxLogExcerpt(resolved),
                                 jxLogExcerpt(Str(mask))));
    return nullptr;
  }
  std::shared_ptr<TAnimatedTexture> texture = InternalNew(resolved, now);
  // With "proxyload" InternalNew queues nothing, so a caller who wants the texture now is served
  // here. The state test leaves alone one that has already moved on from kNotLoaded.
  if (now && texture->GetLoadState() == kNotLoaded) texture->InternalLoadNow();
  return texture;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::InternalNew(const str& name, bool now) {
  auto texture = std::make_shared<TAnimatedTexture>();
  TAnimatedTextureData& data = *texture->mData;
  data.mAssetName = name;
  if (TAssetManager* manager = TAssetManager::GetInstance()) manager->AddAsset(name, texture, true);
  const std::string n = name.get_utf8();
  data.mKeepSurface = HasOption(n, "keepsurface");
  data.mNoRotate = HasOption(n, "norotate");
  data.mUseFrameNames = HasOption(n, "useframename");
  std::string image;
  if (OptionValue(n, "image=", &image)) texture->mImageOption = Str(image);
  data.mImage = texture->mImageOption;
  // Queued last, because the load reads the name, the options and the image set above.
  if (!HasOption(n, "proxyload")) texture->QueueToLoad(now);
  return texture;
}

bool TAnimatedTexture::Process() {
  if (!ParseAnimation(mImageOption, str())) return false;
  if (!LoadTextures()) return false;
  // With "proxyload" the frames and their sizes are known after this, but mFrameTextures stays
  // unfilled and FrameTexture answers null.
  if (!HasOption(mData->mAssetName.get_utf8(), "proxyload")) mData->CreateProxyTextures();
  return true;
}

bool TAnimatedTexture::ParseAnimation(const str& image, const str& mask) {
  // Read once, so that the file search, the choice of reader and the reader itself agree within
  // one parse.
  const bool readOld = ReadOldScript();
  const std::string full = mData->mAssetName.get_utf8();
  const size_t q = full.find('?');
  std::string path = full.substr(0, q);
  const std::string options = q == std::string::npos ? std::string() : full.substr(q);
  if (!TFile::Exists(Str(path))) {
    std::string found;
    // Reached only when the name does not exist as a file. The order differs from Find's: here
    // ".ani" goes before ".xml".
    for (const char* ext : {".ani", ".xml", ".anm"}) {
      // The fourth character alone tells ".anm" from ".ani" and ".xml".
      if (ext[3] == 'm' && !readOld) continue;
      if (TFile::Exists(Str(path + ext))) {
        found = path + ext;
        break;
      }
    }
    if (found.empty()) {
      jxWriteDbg(str::getFormatted("ERROR: Animation %s has no description file", jxLogExcerpt(mData->mAssetName)));
      return false;
    }
    path = found;
  }
  // The reader is chosen on a lowered copy, so "WALK.ANI" finds its own; the file is still opened
  // by the path as it stands.
  const std::string lower = Lower(path);
  enum { kNone, kAni, kXml, kAnm } reader = kNone;
  if (lower.find(".ani") != std::string::npos)
    reader = kAni;
  else if (lower.find(".xml") != std::string::npos)
    reader = kXml;
  else if (readOld && lower.find(".anm") != std::string::npos)
    reader = kAnm;
  if (reader == kNone) {
    jxWriteDbg(str::getFormatted("ERROR: Animation %s: no reader for %s", jxLogExcerpt(mData->mAssetName),
                                 jxLogExcerpt(Str(path))));
    return false;
  }
  std::vector<uint8_t> bytes;
  // mData is untouched up to here, so a missing or unreadable file leaves the result of an earlier
  // parse in place.
  if (!jxReadWholeFile(Str(path), kAnimationFileMaxBytes, bytes, "animation")) return false;
  TAnimationReadOptions read;
  read.mName = mData->mAssetName;
  read.mReadOldScript = readOld;
  // Asked for the file really opened, with the extension found above, not for the asset's name.
  read.mAllowLua = jxAnimationLuaAllowed(Str(path));
  // Cleared first, so that a second parse does not keep timelines the file no longer has.
  mData->mTimelines.clear();
  bool ok = false;
  switch (reader) {
    case kAni: ok = jxParseAnimationAni(bytes.data(), bytes.size(), *mData, read); break;
    case kXml:
      ok = jxParseAnimationXml(reinterpret_cast<const char*>(bytes.data()), bytes.size(), *mData, read);
      break;
    case kAnm: ok = jxParseAnimationAnm(bytes.data(), bytes.size(), *mData, read); break;
    case kNone: break;
  }
  if (!ok) return false;
  AdoptTimelines();

  // The options go first, since a slash inside one, as in "?image=a/b.png", would be taken for the
  // folder's end. "anim/walk.xml?norotate" gives "anim/"; a source without a slash gives an empty
  // folder.
  std::string folder = mData->mSource.get_utf8();
  const size_t sq = folder.find('?');
  if (sq != std::string::npos) folder.resize(sq);
  const size_t slash = folder.find_last_of("/\\");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  mData->mImageFolder = Str(folder);
  if (!image.empty()) mData->mImage = image;
  if (!mask.empty()) mData->mMask = mask;
  // The texture's options travel on to its image: "hero.png" under "walk.xml?norotate" becomes
  // "hero.png?norotate", which LoadTextures takes apart again.
  mData->mImage += Str(options);
  return true;
}

bool TAnimatedTexture::LoadTextures() {
  TAssetManager* manager = TAssetManager::GetInstance();
  // Frames made already for this very name, options included: the same
  // description under other options ("image=" above all) cuts other frames.
  if (manager && manager->GetAsset(mData->mAssetName + "[0]")) return true;
  std::string image = mData->mImage.get_utf8();
  std::string options;
  const size_t q = image.find('?');
  if (q != std::string::npos) {
    // The "?" becomes a comma because "?noqueue" is put in front: "hero.png?norotate" is requested
    // as "hero.png?noqueue,norotate".
    options = "," + image.substr(q + 1);
    image.resize(q);
  }
  // The first frame decides for all: if its name is a tile texture, no backing is fetched and
  // CreateProxyTextures looks up each frame by name. With no image to ask, alpha is taken as
  // present.
  if (!mData->mFrames.empty() && TTileTextureDescriptor::Get(mData->mFrames[0].mName, false)) {
    mData->mHasAlpha = true;
    return true;
  }
  const str folder = mData->mImageFolder;
  std::shared_ptr<TSurfaceTexture> backing;
  // The image is looked for in the description's folder first, then under its name alone. With a
  // mask, the folder is put before both names or before neither.
  if (mData->mMask.empty()) {
    backing = TSurfaceTexture::Get(folder + Str(image + "?noqueue" + options), false);
    if (!backing) backing = TSurfaceTexture::Get(Str(image + "?noqueue" + options), false);
  } else {
    backing = TSurfaceTexture::GetMerged(folder + Str(image + "?alpha,noqueue" + options), folder + mData->mMask, false);
    if (!backing) backing = TSurfaceTexture::GetMerged(Str(image + "?alpha,noqueue" + options), mData->mMask, false);
  }
  if (!backing) {
    jxWriteDbg(str::getFormatted("ERROR: Animation %s: its image %s was not found", jxLogExcerpt(mData->mAssetName),
                                 jxLogExcerpt(folder + Str(image))));
    return false;
  }
  // A backing not loaded yet is processed on the spot, so that HasAlpha below is asked of a loaded
  // image.
  if (backing->GetLoadState() != kLoaded && !backing->Process()) {
    jxWriteDbg(str::getFormatted("ERROR: Animation %s: its image %s did not load", jxLogExcerpt(mData->mAssetName),
                                 jxLogExcerpt(backing->GetName())));
    return false;
  }
  backing->NoLoad();
  mData->mHasAlpha = backing->HasAlpha();
  // Stored only after every test has passed, so a failed load leaves mBacking as it was.
  mData->mBacking = std::move(backing);
  return true;
}

void TAnimatedTexture::SetDefaultTimeline() {
  mData->SetDefaultTimeline();
  // The timeline just made has no link to this texture until it is adopted.
  AdoptTimelines();
}

// The texture owns its timelines through shared pointers, so the link back must stay weak: a
// strong one would keep both alive for good.
void TAnimatedTexture::AdoptTimelines() {
  const std::shared_ptr<TAnimatedTexture> self = GetRef();
  for (auto& entry : mData->mTimelines) entry.second->SetTexture(self);
}

int TAnimatedTexture::GetNumFrames() {
  EnsureLoaded();
  return static_cast<int>(mData->mFrames.size());
}

void TAnimatedTexture::SetCurrentFrame(int frame) {
  // Before the load there are no frames, and every index but -1 would be refused.
  EnsureLoaded();
  if (frame < -1 || frame >= static_cast<int>(mData->mFrames.size())) return;
  mData->mCurrentFrame = frame;
}

TPoint TAnimatedTexture::GetRegistrationPoint(int frame) {
  EnsureLoaded();
  if (frame < 0 || frame >= static_cast<int>(mData->mFrames.size())) {
    jxWriteDbg(str::getFormatted("ERROR: Animation %s has no frame %d for a registration point",
                                 jxLogExcerpt(mData->mAssetName),
                                 frame));
    return TPoint(0, 0);
  }
  const TAnimationFrame& f = mData->mFrames[static_cast<size_t>(frame)];
  return TPoint(f.mRegX, f.mRegY);
}

TTexture* TAnimatedTexture::FrameTexture() const {
  if (!ValidFrame()) return nullptr;
  const size_t i = static_cast<size_t>(mData->mCurrentFrame);
  // mFrameTextures can be shorter than mFrames, as with "proxyload", so a valid frame index needs
  // this second test.
  return i < mData->mFrameTextures.size() ? mData->mFrameTextures[i].get() : nullptr;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture() {
  EnsureLoaded();
  TTexture* frame = FrameTexture();
  // FrameTexture has already checked the index. The shared pointer lets the caller keep the frame
  // alive.
  return frame ? mData->mFrameTextures[static_cast<size_t>(mData->mCurrentFrame)] : nullptr;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetDrawnTexture(const std::shared_ptr<TTexture>&) {
  // Through the virtual accessor, so a kind that supplies its frames its own
  // way is drawn by its frames too.
  std::shared_ptr<TTexture> frame = GetCurrentFrameTexture();
  return frame && frame->IsProxyTexture() ? frame : nullptr;
}

std::shared_ptr<T2dAnimation> TAnimatedTexture::Get2dAnimation(const str& name) {
  EnsureLoaded();
  const auto it = mData->mTimelines.find(name);
  return it == mData->mTimelines.end() ? nullptr : it->second;
}

// Acts on the backing alone and loads nothing; for tile frames, which have no backing, it does
// nothing.
void TAnimatedTexture::Release() {
  if (mData->mBacking) mData->mBacking->Release();
}

void TAnimatedTexture::Restore() {
  if (mData->mBacking) mData->mBacking->Restore();
}

void TAnimatedTexture::DrawSprite(float x, float y, float alpha, float scale, float rotation, uint32_t flags) {
  TDrawSpec spec(TVec2(x, y), alpha, scale, flags);
  spec.mMatrix.Rotate(rotation);
  DrawSprite(spec);
}

void TAnimatedTexture::DrawSprite(const TDrawSpec& spec) {
  EnsureLoaded();
  // Tested before the accessor is asked, so that -1 also hides a kind that supplies its own
  // frames.
  if (mData->mCurrentFrame == -1) return;
  // Through the virtual accessor, so a kind that supplies its frames its own
  // way still draws; the texture's own frames take the short way.
  std::shared_ptr<TTexture> owned;
  TTexture* frame = FrameTexture();
  if (!frame) {
    // `owned` holds the accessor's texture until the draw below is done.
    owned = GetCurrentFrameTexture();
    frame = owned.get();
  }
  if (!frame) return;
  TDrawSpec s = spec;
  // False when a derived kind supplies a frame that mFrames does not know; the caller's spec is
  // then drawn unchanged.
  if (ValidFrame()) {
    const TAnimationFrame& f = mData->mFrames[static_cast<size_t>(mData->mCurrentFrame)];
    // A centre set by the caller wins over the frame's registration point.
    if (!(s.mFlags & TDrawSpec::kUseCenter)) {
      s.mFlags |= TDrawSpec::kUseCenter;
      s.mCenter = TVec2(static_cast<float>(f.mRegX), static_cast<float>(f.mRegY));
    }
    // Translation sits in the last row, so the left factor applies first: the frame's own
    // transform, then the caller's.
    if (f.HasTransform()) s.mMatrix = f.TransformMatrix() * s.mMatrix;
    s.mAlpha *= f.mAlpha;
  }
  frame->DrawSprite(s);
}

void TAnimatedTexture::CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) {
  EnsureLoaded();
  if (TTexture* frame = FrameTexture()) frame->CopyPixels(x, y, source, destination);
}

// Loads nothing, so it fails on a texture not loaded yet. With a backing, the pixels are those of
// the whole image, not of the current frame.
bool TAnimatedTexture::Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) {
  if (mData->mBacking) return mData->mBacking->Lock(pixels, pitch, mode);
  TTexture* frame = FrameTexture();
  return frame && frame->Lock(pixels, pitch, mode);
}

// Chooses its target afresh by the same rule as Lock, so with tile frames the current frame must
// not change between the two calls.
void TAnimatedTexture::Unlock() {
  if (mData->mBacking)
    mData->mBacking->Unlock();
  else if (TTexture* frame = FrameTexture())
    frame->Unlock();
}

// The size of the current frame, not of the backing; 0 while the texture is hidden.
uint32_t TAnimatedTexture::GetWidth() {
  EnsureLoaded();
  return ValidFrame() ? static_cast<uint32_t>(mData->mFrames[static_cast<size_t>(mData->mCurrentFrame)].mWidth) : 0;
}

uint32_t TAnimatedTexture::GetHeight() {
  EnsureLoaded();
  return ValidFrame() ? static_cast<uint32_t>(mData->mFrames[static_cast<size_t>(mData->mCurrentFrame)].mHeight) : 0;
}

bool TAnimatedTexture::IsSlow() { return mData->mBacking && mData->mBacking->IsSlow(); }

bool TAnimatedTexture::IsRenderTarget() { return mData->mBacking && mData->mBacking->IsRenderTarget(); }

bool TAnimatedTexture::HasAlpha() { return mData->mBacking ? mData->mBacking->HasAlpha() : mData->mHasAlpha; }

// With a backing this clears the whole image, and so every frame cut from it.
void TAnimatedTexture::Clear() {
  if (mData->mBacking)
    mData->mBacking->Clear();
  else if (TTexture* frame = FrameTexture())
    frame->Clear();
}

bool TAnimatedTexture::Save(const str& path, float quality) {
  if (mData->mBacking) return mData->mBacking->Save(path, quality);
  TTexture* frame = FrameTexture();
  return frame && frame->Save(path, quality);
}

bool TAnimatedTexture::IsRotated() {
  TTexture* frame = FrameTexture();
  return frame && frame->IsRotated();
}

void jxRegisterAnimationLoaders() {
  TAssetManager::TLoader loader;
  // Passing false for `now` means a texture asked for through the manager is queued, not loaded on
  // the spot.
  loader.mCreate = [](const str& name) -> std::shared_ptr<TAsset> { return TAnimatedTexture::Get(name, false); };
  for (const char* extension : {"xml", "ani", "anm"}) TAssetManager::RegisterLoader(str(extension), loader);
}

}  // namespace CV52
