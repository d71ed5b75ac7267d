/*
 * Loads tile atlases and draws or copies the images stored in them as grids of tiles. A folder's
 * coordinate file is parsed and checked into TTileCoords, each image in it becomes a descriptor
 * with one split per grid cell, and a tile texture puts the image together from the atlas's page
 * textures. Atlas and descriptors must exist before a tile texture can load; its pages are fetched
 * when it is first drawn or copied, or earlier on request. Descriptors are found by name through
 * one shared map of weak pointers under a lock, while the atlas keeps them alive.
 */
#include "core/texture/tileatlas.h"

#include <cstring>
#include <string>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/render/vertexset.h"
#include "core/texture/surfacetexture.h"
#include "host/thread.h"

namespace CV52 {

namespace {

// Guards allTileTextureDescriptors: atlases may load on any thread.
TMutex& DescriptorLock() {
  // Never deleted, so an atlas freed during static destruction still finds a working mutex.
  static TMutex* sLock = new TMutex();
  return *sLock;
}

// The name up to its last "." (the whole name when it has none).
str CutAtLastDot(const str& name) {
  const std::string s(name.get_utf8(), static_cast<size_t>(name.bytes()));
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos) return name;
  return str(s.data(), static_cast<unsigned long>(dot));
}

// Reads a coordinate file field by field; every length is checked against
// the bytes the file really has left before anything is allocated or read.
class TCoordsReader {
 public:
  TCoordsReader(TFile& file, int64_t size) : mFile(file), mRemaining(size) {}

  // A negative size counts as nothing left. It is tested before the cast, which would turn -1 into
  // a huge number of bytes.
  bool Has(uint64_t bytes) const { return mRemaining >= 0 && bytes <= static_cast<uint64_t>(mRemaining); }
  bool Bytes(void* out, uint64_t bytes) {
    if (!Has(bytes)) return false;
    if (mFile.Read(out, static_cast<unsigned long>(bytes)) != bytes) return false;
    mRemaining -= static_cast<int64_t>(bytes);
    return true;
  }
  // Puts the value together low byte first, whatever the host's byte order: the bytes FE FF give
  // -2.
  bool I16(int16_t* v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    *v = static_cast<int16_t>(static_cast<uint16_t>(b[0] | b[1] << 8));
    return true;
  }
  bool U32(uint32_t* v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  // A 64-byte name; false when it has no NUL byte.
  bool Name(std::vector<char>* out) {
    out->assign(TTileCoords::kNameBytes, '\0');
    if (!Bytes(out->data(), TTileCoords::kNameBytes)) return false;
    // Callers go on to use the buffer as a C string, which the NUL found here makes possible.
    return std::memchr(out->data(), '\0', TTileCoords::kNameBytes) != nullptr;
  }
  int64_t Remaining() const { return mRemaining; }

 private:
  TFile& mFile;
  int64_t mRemaining;
};

// Same byte order as I16, but over a record already in memory; the caller answers for the two
// bytes being there.
int16_t I16At(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }
uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A page name stays inside its atlas folder: not empty, not absolute, no root
// ("user:" and the like), no ".." segment.
bool PageNameStaysInFolder(const char* name) {
  if (name[0] == '\0' || name[0] == '/' || name[0] == '\\') return false;
  if (std::strchr(name, ':') != nullptr) return false;
  const char* segment = name;
  for (const char* p = name;; ++p) {
    // The closing NUL ends a segment as a slash does, so "a/.." is refused as well as "../a".
    // "..b" passes, being three characters long.
    if (*p == '/' || *p == '\\' || *p == '\0') {
      if (p - segment == 2 && segment[0] == '.' && segment[1] == '.') return false;
      if (*p == '\0') break;
      segment = p + 1;
    }
  }
  return true;
}

// A file inside a folder. The folder of a name like ui/icons.tal/coords.tal
// already ends in "/"; a second one would name no file.
str InFolder(const str& folder, const str& file) {
  const int n = folder.bytes();
  if (n > 0 && folder.get_utf8()[n - 1] == '/') return folder + file;
  return folder + "/" + file;
}

}  // namespace

// --- coordinate files ----------------------------------------------------------

void freeCoords(TTileCoords& coords) { coords = TTileCoords(); }

// Parses into a local value and moves it to `coords` after the last check, so the caller ends up
// with a complete table or an empty one, never a part. The file holds three 16-bit header values,
// the image names, one grid per image, the page count, an unused value and a size for each page,
// the page names, the tile count and the tile records. Each failure goes through `fail`, which
// logs the reason.
bool readCoords(TTileCoords& coords, const char* path) {
  freeCoords(coords);
  const str name(path ? path : "");
  auto fail = [&](const str& why) {
    freeCoords(coords);
    jxWriteDbg(str::getFormatted("readCoords: %s: %s", name, why));
    return false;
  };

  TFile file;
  if (!file.Open(name, kFileRead)) return fail(str("cannot be opened"));
  TCoordsReader in(file, file.Size());
  TTileCoords c;

  if (!in.I16(&c.mImageCount) || !in.I16(&c.mRows) || !in.I16(&c.mColumns))
    return fail(str("too short for its header"));
  if (c.mImageCount < 0) return fail(str::getFormatted("image count %d is negative", c.mImageCount));
  if (c.mRows < 1 || c.mRows > TTileCoords::kMaxGridSide || c.mColumns < 1 ||
      c.mColumns > TTileCoords::kMaxGridSide)
    return fail(str::getFormatted("grid of %d rows and %d columns is not 1 to %d each", c.mRows, c.mColumns,
                                  TTileCoords::kMaxGridSide));

  const uint64_t images = static_cast<uint64_t>(c.mImageCount);
  // Checked before the resize, so a wrong count in a short file is refused without allocating for
  // it.
  if (!in.Has(images * TTileCoords::kNameBytes)) return fail(str("too short for its image names"));
  c.mImageNames.resize(images);
  for (uint64_t i = 0; i < images; ++i)
    if (!in.Name(&c.mImageNames[i]))
      return fail(str::getFormatted("image name %d has no end within 64 bytes", static_cast<int>(i)));

  // The product is taken in 64 bits, where the limits on its 16-bit factors keep it from wrapping.
  // Three images of 2 rows and 4 columns make 24 cells, 96 bytes in the file.
  const uint64_t cells = images * static_cast<uint64_t>(c.mRows) * static_cast<uint64_t>(c.mColumns);
  if (!in.Has(cells * 4)) return fail(str("too short for its tile grids"));
  c.mGrid.resize(cells);
  for (uint64_t i = 0; i < cells; ++i)
    if (!in.U32(&c.mGrid[i])) return fail(str("too short for its tile grids"));

  if (!in.I16(&c.mPageCount)) return fail(str("too short for its page count"));
  if (c.mPageCount < 0) return fail(str::getFormatted("page count %d is negative", c.mPageCount));
  const uint64_t pages = static_cast<uint64_t>(c.mPageCount);
  // Each page takes two bytes unused, two bytes of size and its name, but they lie in three
  // separate runs, hence the three loops below.
  if (!in.Has(pages * (4 + TTileCoords::kNameBytes))) return fail(str("too short for its pages"));
  c.mPageUnused.resize(pages);
  c.mPageSizes.resize(pages);
  for (uint64_t i = 0; i < pages; ++i)
    if (!in.I16(&c.mPageUnused[i])) return fail(str("too short for its pages"));
  for (uint64_t i = 0; i < pages; ++i) {
    if (!in.I16(&c.mPageSizes[i])) return fail(str("too short for its pages"));
    // SetAtlas divides by the page size to get texture coordinates, so zero cannot be let through.
    if (c.mPageSizes[i] <= 0)
      return fail(str::getFormatted("page %d has size %d", static_cast<int>(i), c.mPageSizes[i]));
  }
  c.mPageNames.resize(pages);
  for (uint64_t i = 0; i < pages; ++i) {
    std::vector<char> bytes;
    if (!in.Name(&bytes))
      return fail(str::getFormatted("page name %d has no end within 64 bytes", static_cast<int>(i)));
    // GetPageName joins this name to the atlas folder, and the result is what gets loaded.
    if (!PageNameStaysInFolder(bytes.data()))
      return fail(str::getFormatted("page name %d (\"%s\") leaves the atlas folder", static_cast<int>(i),
                                    bytes.data()));
    c.mPageNames[i] = str(bytes.data());
  }

  if (!in.U32(&c.mTileCount)) return fail(str("too short for its tile count"));
  // Widened first, since a 32-bit product could wrap to a small number and pass the check.
  if (!in.Has(static_cast<uint64_t>(c.mTileCount) * TTileCoords::kRecordBytes))
    return fail(str::getFormatted("too short for its %u tile records", c.mTileCount));
  c.mTiles.resize(c.mTileCount);
  for (uint32_t i = 0; i < c.mTileCount; ++i) {
    // The first four bytes of a record are read but not kept; the fields start at offset 4 and the
    // last one ends at 26.
    uint8_t r[TTileCoords::kRecordBytes];
    if (!in.Bytes(r, sizeof r)) return fail(str::getFormatted("too short for its %u tile records", c.mTileCount));
    TTileCoords::TTileRecord& t = c.mTiles[i];
    t.mX = I16At(r + 4);
    t.mY = I16At(r + 6);
    t.mFullWidth = I16At(r + 8);
    t.mFullHeight = I16At(r + 10);
    t.mKept1 = U16At(r + 12);
    t.mKept2 = U16At(r + 14);
    t.mOffsetX = I16At(r + 16);
    t.mOffsetY = I16At(r + 18);
    t.mWidth = I16At(r + 20);
    t.mHeight = I16At(r + 22);
    t.mPage = I16At(r + 24);
    if (t.mPage < 0 || t.mPage >= c.mPageCount)
      return fail(str::getFormatted("tile %u is on page %d of %d", i, t.mPage, c.mPageCount));
    if (t.mWidth < 0 || t.mHeight < 0 || t.mFullWidth < 0 || t.mFullHeight < 0)
      return fail(str::getFormatted("tile %u has a negative size", i));
  }
  // The grids come before the tile count in the file, so their entries can be checked only now.
  for (uint64_t i = 0; i < cells; ++i)
    if (c.mGrid[i] >= c.mTileCount)
      return fail(str::getFormatted("grid entry %d names tile %u of %u", static_cast<int>(i), c.mGrid[i],
                                    c.mTileCount));

  // The trailing bytes carry nothing this system reads; a file without them
  // is taken as it is.
  uint8_t trailing[64];
  (void)in.Bytes(trailing, in.Has(sizeof trailing) ? sizeof trailing : static_cast<uint64_t>(in.Remaining()));

  coords = std::move(c);
  return true;
}

// --- descriptors -------------------------------------------------------------

std::map<str, std::weak_ptr<TTileTextureDescriptor>> TTileTextureDescriptor::allTileTextureDescriptors;

// Null means either that the name is unknown or that its descriptor is gone. The extension is
// dropped, so "icon.png" finds the descriptor registered as "icon". The lock is held until the
// weak pointer has been turned into a shared one, so that FreeAtlas cannot erase the entry
// meanwhile.
std::shared_ptr<TTileTextureDescriptor> TTileTextureDescriptor::Get(const str& name, bool) {
  const str key = CutAtLastDot(name);
  TMutexHold hold(DescriptorLock());
  const auto it = allTileTextureDescriptors.find(key);
  return it == allTileTextureDescriptors.end() ? nullptr : it->second.lock();
}

// Takes over the image at `index`; an index out of range leaves the descriptor as it was. The
// descriptor must already belong to a shared_ptr, or weak_from_this would register an empty
// pointer.
void TTileTextureDescriptor::SetAtlas(const std::shared_ptr<TTileAtlas>& atlas, const TTileCoords& coords,
                                      int index) {
  if (index < 0 || index >= coords.mImageCount || static_cast<size_t>(index) >= coords.mImageNames.size()) return;
  mAtlas = atlas;
  mRows = static_cast<int8_t>(coords.mRows & 0xFF);
  mColumns = static_cast<int8_t>(coords.mColumns & 0xFF);
  mName = str(coords.mImageNames[static_cast<size_t>(index)].data());
  {
    TMutexHold hold(DescriptorLock());
    // A later image of the same name replaces the earlier entry in the map.
    allTileTextureDescriptors[mName] = weak_from_this();
  }

  const int rows = coords.mRows, columns = coords.mColumns;
  mTileCount = static_cast<int16_t>(rows * columns);
  mSplits.assign(static_cast<size_t>(mTileCount), SplitData());
  // The grids of all images lie end to end. With 2 rows and 4 columns, image 2 starts at 16, and
  // its cell in row 1, column 1 is 5, which makes grid entry 21.
  const size_t first = static_cast<size_t>(index) * static_cast<size_t>(mTileCount);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const size_t cell = static_cast<size_t>(j + i * columns);
      // A cell skipped here or below keeps the default SplitData given by the assign above.
      if (first + cell >= coords.mGrid.size()) continue;
      const uint32_t record = coords.mGrid[first + cell];
      if (record >= coords.mTiles.size()) continue;
      const TTileCoords::TTileRecord& t = coords.mTiles[record];
      if (t.mPage < 0 || static_cast<size_t>(t.mPage) >= coords.mPageSizes.size()) continue;
      const float size = coords.mPageSizes[static_cast<size_t>(t.mPage)];
      if (size <= 0) continue;
      SplitData& s = mSplits[cell];
      s.mPage = t.mPage;
      // One size serves both axes, so pages are taken as square. On a 256 page, x 64 and width 32
      // give 0.25 to 0.375.
      s.mUStart = t.mX / size;
      s.mUEnd = (t.mX + t.mWidth) / size;
      s.mVStart = t.mY / size;
      s.mVEnd = (t.mY + t.mHeight) / size;
      s.mKept1 = t.mKept1;
      s.mKept2 = t.mKept2;
      s.mWidth = t.mWidth;
      s.mHeight = t.mHeight;
      s.mOffsetX = t.mOffsetX;
      s.mOffsetY = t.mOffsetY;
      // The full size belongs to the whole image, not the cell; the last cell filled decides it.
      mWidth = t.mFullWidth;
      mHeight = t.mFullHeight;
    }
  }
}

// The link back to the texture is weak because the texture holds its descriptor; two strong links
// would keep both alive for good. Once the last user drops the texture, the next call makes or
// finds another.
std::shared_ptr<TTileTexture> TTileTextureDescriptor::GetOrCreateTileTexture() {
  if (std::shared_ptr<TTileTexture> texture = mTileTexture.lock()) return texture;
  std::shared_ptr<TTileTexture> texture = TTileTexture::Create(mName, weak_from_this().lock(), false);
  mTileTexture = texture;
  return texture;
}

// --- atlases -----------------------------------------------------------------

TTileAtlas::~TTileAtlas() { FreeAtlas(); }

// Returns an atlas even when loading failed, so callers have to look at its load state. A
// registered atlas comes back as it is, without a second attempt. "ui/icons.tal/coords.tal" is cut
// to "ui/icons.tal/", while "ui/icons.tal" stays whole because its last "/" comes before ".tal".
std::shared_ptr<TTileAtlas> TTileAtlas::Get(const str& name, bool) {
  str folder = name;
  const std::string s(name.get_utf8(), static_cast<size_t>(name.bytes()));
  const size_t tal = s.find(".tal");
  const size_t slash = s.rfind('/');
  // Only a "/" after the ".tal" marks a file inside the folder; the folder's
  // own name keeps its parent folder.
  if (tal != std::string::npos && slash != std::string::npos && slash > 0 && slash > tal)
    folder = str(s.data(), static_cast<unsigned long>(slash + 1));

  if (std::shared_ptr<TTileAtlas> known = InternalGet(folder)) return known;
  std::shared_ptr<TTileAtlas> atlas = InternalNew(folder, false);
  if (atlas->GetLoadState() == kNotLoaded) atlas->SetLoadState(atlas->Process() ? kLoaded : kLoadFailed);
  return atlas;
}

std::shared_ptr<TTileAtlas> TTileAtlas::InternalGet(const str& name) {
  TAssetManager* manager = TAssetManager::GetInstance();
  std::shared_ptr<TAsset> asset = manager ? manager->GetAsset(name) : nullptr;
  return asset ? asset->GetCast<TTileAtlas>() : nullptr;
}

// With `unregistered` set, the returned pointer is the only reference to the atlas.
std::shared_ptr<TTileAtlas> TTileAtlas::InternalNew(const str& name, bool unregistered) {
  auto atlas = std::make_shared<TTileAtlas>();
  atlas->mName = name;
  if (!unregistered)
    if (TAssetManager* manager = TAssetManager::GetInstance()) manager->AddAsset(name, atlas, false);
  return atlas;
}

bool TTileAtlas::LoadCoords() {
  const str path = InFolder(mName, str("coords.tal"));
  if (!TFile::Exists(path)) {
    jxWriteDbg(str::getFormatted("TTileAtlas: no coordinate file %s", jxLogExcerpt(path)));
    return false;
  }
  return readCoords(mCoords, path.get_utf8());
}

// Frees the old contents first, since CreateTextures appends to mDescriptors and a reload would
// otherwise list the images twice. On failure the atlas is left empty.
bool TTileAtlas::LoadAtlas() {
  FreeAtlas();
  if (!LoadCoords()) return false;
  CreateTextures();
  return true;
}

// Cuts each image name in place at its first space or dot before SetAtlas reads it, so "icon.png"
// is registered as "icon".
void TTileAtlas::CreateTextures() {
  const std::shared_ptr<TTileAtlas> self = GetRef();
  for (size_t i = 0; i < mCoords.mImageNames.size(); ++i) {
    std::vector<char>& name = mCoords.mImageNames[i];
    for (char& ch : name) {
      if (ch == '\0') break;
      if (ch == ' ' || ch == '.') {
        ch = '\0';
        break;
      }
    }
    auto descriptor = std::make_shared<TTileTextureDescriptor>();
    descriptor->SetAtlas(self, mCoords, static_cast<int>(i));
    mDescriptors.push_back(std::move(descriptor));
  }
}

str TTileAtlas::GetPageName(uint32_t page) const {
  // Also catches a negative page that the caller cast to unsigned: -1 becomes 4294967295, beyond
  // any page list.
  if (page >= mCoords.mPageNames.size()) return str();
  // Resource keys are lower case; atlases made where file names ignore case
  // may name their pages otherwise.
  str name = InFolder(mName, mCoords.mPageNames[page]);
  name.downcase();
  return name;
}

std::shared_ptr<TTexture> TTileAtlas::GetTextureRef(const str&) { return nullptr; }

// The descriptors are dropped before the sweep so that their map entries have expired by then. One
// still held elsewhere, such as by a tile texture, stays alive and can still be found. The sweep
// also clears expired entries of other atlases. An atlas that had no descriptors skips the lock
// and the sweep.
void TTileAtlas::FreeAtlas() {
  const bool had = !mDescriptors.empty();
  mDescriptors.clear();
  freeCoords(mCoords);
  if (!had) return;
  TMutexHold hold(DescriptorLock());
  auto& all = TTileTextureDescriptor::allTileTextureDescriptors;
  for (auto it = all.begin(); it != all.end();) it = it->second.expired() ? all.erase(it) : std::next(it);
}

// --- tile textures -----------------------------------------------------------

TTileTexture::TTileTexture(const str& name, std::shared_ptr<TTileTextureDescriptor> descriptor)
    : mName(name), mDescriptor(std::move(descriptor)), mAtlas(mDescriptor ? mDescriptor->GetAtlas() : nullptr) {}

// Only looks up, never creates. With `now` set, a texture not yet loaded is loaded before it is
// returned, though that load may fail.
std::shared_ptr<TTileTexture> TTileTexture::Get(str name, bool now) {
  TAssetManager* manager = TAssetManager::GetInstance();
  std::shared_ptr<TAsset> asset = manager ? manager->GetAsset(CutAtLastDot(name)) : nullptr;
  std::shared_ptr<TTileTexture> texture = asset ? asset->GetCast<TTileTexture>() : nullptr;
  if (texture && now && texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
  return texture;
}

// A texture already registered under the name wins, and the descriptor passed in is then dropped.
// `now` acts on such a texture only; a new one is returned unloaded.
std::shared_ptr<TTileTexture> TTileTexture::Create(str name, std::shared_ptr<TTileTextureDescriptor> descriptor,
                                                   bool now) {
  if (std::shared_ptr<TTileTexture> known = Get(name, now)) return known;
  auto texture = std::make_shared<TTileTexture>(name, std::move(descriptor));
  if (TAssetManager* manager = TAssetManager::GetInstance()) manager->AddAsset(CutAtLastDot(name), texture, false);
  return texture;
}

// Loading is tried once: a failure is remembered in the load state, so drawing every frame does
// not search for missing pages again.
bool TTileTexture::EnsureLoaded() {
  if (GetLoadState() == kNotLoaded) SetLoadState(Process() ? kLoaded : kLoadFailed);
  return GetLoadState() == kLoaded;
}

// Fills mPages with one entry per grid cell, in the order of the splits, so a page used by several
// cells appears several times. It is all or nothing: one page that does not load empties the list
// and fails the texture.
bool TTileTexture::Process() {
  mPages.clear();
  if (!mDescriptor || !mAtlas) {
    jxWriteDbg(str::getFormatted("TTileTexture: %s has no atlas", jxLogExcerpt(mName)));
    return false;
  }
  const int count = mDescriptor->GetTileCount();
  mPages.resize(static_cast<size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    const TTileTextureDescriptor::SplitData& split = mDescriptor->GetSplit(i);
    const str pageName = mAtlas->GetPageName(static_cast<uint32_t>(split.mPage));
    std::shared_ptr<TSurfaceTexture> page = pageName.empty() ? nullptr : TSurfaceTexture::Get(pageName, true);
    // The page can come back from Get not yet loaded, and the check below accepts only a loaded
    // one.
    if (page && page->GetLoadState() == kNotLoaded) page->InternalLoadNow();
    if (!page || page->GetLoadState() != kLoaded) {
      jxWriteDbg(str::getFormatted("TTileTexture: page %s of %s did not load", jxLogExcerpt(pageName),
                                   jxLogExcerpt(mName)));
      mPages.clear();
      return false;
    }
    mPages[static_cast<size_t>(i)] = page;
  }
  return true;
}

uint32_t TTileTexture::GetWidth() {
  // A missing or negative size answers 0 instead of wrapping to a huge unsigned number.
  return mDescriptor && mDescriptor->GetWidth() > 0 ? static_cast<uint32_t>(mDescriptor->GetWidth()) : 0;
}

uint32_t TTileTexture::GetHeight() {
  return mDescriptor && mDescriptor->GetHeight() > 0 ? static_cast<uint32_t>(mDescriptor->GetHeight()) : 0;
}

// Takes only the starting corner and the direction of each axis from the sprite's rectangle; the
// tiles themselves are drawn at their stored size. Outside the renderer's 2d phase nothing is
// drawn or loaded.
void TTileTexture::DrawSprite(const TDrawSpec& spec) {
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer || !renderer->In2d()) return;
  if (!EnsureLoaded()) return;
  const int rows = mDescriptor->GetRows(), columns = mDescriptor->GetColumns();
  // Guards the divisions below against a zero grid and the loop against a page list shorter than
  // the grid.
  if (rows <= 0 || columns <= 0 || mPages.size() < static_cast<size_t>(rows * columns)) return;

  TVec2 corners[4];
  GetRenderVerts(spec, corners, nullptr);
  const int cellW = mDescriptor->GetWidth() / columns;
  const int cellH = mDescriptor->GetHeight() / rows;
  // A mirrored sprite has corner 1 to the left of corner 0, and its cells then run leftwards: with
  // cells 64 wide, column 2 starts at x0 - 128.
  const int dx = corners[1].x < corners[0].x ? -1 : 1;
  const int dy = corners[2].y < corners[1].y ? -1 : 1;
  const int x0 = static_cast<int>(corners[0].x), y0 = static_cast<int>(corners[0].y);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const int k = i * columns + j;
      const TVec2 cell(static_cast<float>(x0 + j * dx * cellW), static_cast<float>(y0 + i * dy * cellH));
      DrawSplit(spec, mDescriptor->GetSplit(k), mPages[static_cast<size_t>(k)], cell, dx, dy);
    }
  }
}

void TTileTexture::DrawSplit(const TDrawSpec& spec, const TTileTextureDescriptor::SplitData& split,
                             const std::shared_ptr<TTexture>& page, const TVec2& cell, int xDirection,
                             int yDirection) {
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer || !page) return;
  const std::shared_ptr<T2dEffect>& effect = renderer->GetDefault2dEffect();
  if (!effect) return;

  // Offsets and sizes follow the direction too. Mirrored from x 100 with offset 4 and width 20,
  // left is 96 and right is 76; the texture coordinates stay in order, which flips the picture.
  const float left = cell.x + static_cast<float>(xDirection * split.mOffsetX);
  const float top = cell.y + static_cast<float>(yDirection * split.mOffsetY);
  const float right = left + static_cast<float>(xDirection * split.mWidth);
  const float bottom = top + static_cast<float>(yDirection * split.mHeight);
  // The corners go round the rectangle, as the triangle fan below needs; row order would fold it.
  TVec2 corners[4] = {TVec2(left, top), TVec2(right, top), TVec2(right, bottom), TVec2(left, bottom)};
  const TVec2 uv[2] = {TVec2(split.mUStart, split.mVStart), TVec2(split.mUEnd, split.mVEnd)};
  TTransformedLitVert v[4];
  CreateVertsFromRect(v, corners, uv, spec.mAlpha, spec.mTint);
  effect->SetTexture(page);

  // Has to be a named object, so that the blend mode holds until the draw call is done.
  const TBlendModeScope blend(*effect, spec.mBlendMode);
  renderer->DrawVertices(TRenderer::kTriangleFan, TVertexSet(v, 4));
}

// The source rectangle is ignored: the whole image is copied, unmirrored, with (x, y) as its top
// left corner.
void TTileTexture::CopyPixels(int x, int y, const TRect*, const std::shared_ptr<TTexture>& destination) {
  if (!EnsureLoaded()) return;
  const int rows = mDescriptor->GetRows(), columns = mDescriptor->GetColumns();
  if (rows <= 0 || columns <= 0 || mPages.size() < static_cast<size_t>(rows * columns)) return;
  const int cellW = mDescriptor->GetWidth() / columns;
  const int cellH = mDescriptor->GetHeight() / rows;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      const int k = i * columns + j;
      CopySplit(mDescriptor->GetSplit(k), mPages[static_cast<size_t>(k)], x + j * cellW, y + i * cellH,
                destination);
    }
}

void TTileTexture::CopySplit(const TTileTextureDescriptor::SplitData& split, const std::shared_ptr<TTexture>& page,
                             int x, int y, const std::shared_ptr<TTexture>& destination) {
  if (!page) return;
  // Turns texture coordinates back into pixels by the size of the loaded page, not the size in the
  // coordinate file: 0.25 to 0.375 on a page 256 wide is 64 to 96.
  const float w = static_cast<float>(page->GetWidth()), h = static_cast<float>(page->GetHeight());
  const TRect source(static_cast<int32_t>(split.mUStart * w), static_cast<int32_t>(split.mVStart * h),
                     static_cast<int32_t>(split.mUEnd * w), static_cast<int32_t>(split.mVEnd * h));
  page->CopyPixels(x + split.mOffsetX, y + split.mOffsetY, &source, destination);
}

}  // namespace CV52
