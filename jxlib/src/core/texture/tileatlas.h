// Tile atlases: many images packed into a few page images. Each packed image
// is cut into a grid of equal cells; every cell's tile is trimmed to its
// visible pixels and placed somewhere on a page. A ".tal" folder holds the
// pages and "coords.tal", which says, for each packed image, which tile fills
// each cell and where that tile lies on its page. Loading an atlas makes one
// tile-texture descriptor per packed image; a TTileTexture made from a
// descriptor draws and copies its image tile by tile from the page textures.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/asset.h"
#include "core/classidentity.h"
#include "base/str.h"
#include "core/texture/texture.h"

namespace CV52 {

class TTileAtlas;
class TTileTexture;

// The content of a "coords.tal" file, counts first, arrays in file order.
struct TTileCoords {
  static constexpr int kNameBytes = 64;
  static constexpr int kRecordBytes = 28;
  // Grids larger than this in either direction are refused: a descriptor
  // keeps rows and columns in one signed byte each.
  static constexpr int kMaxGridSide = 127;

  struct TTileRecord {
    int16_t mX = 0, mY = 0;                   // position on the page
    int16_t mFullWidth = 0, mFullHeight = 0;  // the whole packed image
    uint16_t mKept1 = 0, mKept2 = 0;          // carried along, not drawn with
    int16_t mOffsetX = 0, mOffsetY = 0;       // inside the grid cell
    int16_t mWidth = 0, mHeight = 0;          // on the page
    int16_t mPage = 0;
  };

  int16_t mImageCount = 0;  // T
  int16_t mRows = 0;        // R
  int16_t mColumns = 0;     // C
  int16_t mPageCount = 0;   // P
  uint32_t mTileCount = 0;  // N
  std::vector<std::vector<char>> mImageNames;  // T texts, each NUL-terminated
  std::vector<uint32_t> mGrid;                 // T x R x C tile-record indices
  std::vector<int16_t> mPageUnused;            // P values nobody reads
  std::vector<int16_t> mPageSizes;             // P divisors of both coordinates
  std::vector<str> mPageNames;                 // P names relative to the folder
  std::vector<TTileRecord> mTiles;             // N
};

// Reads a coordinate file through the file layer. Every count, index, size
// and name is checked before it is used or allocated from; a malformed file
// leaves `coords` empty, writes one log line naming the file and answers
// false.
bool readCoords(TTileCoords& coords, const char* path);
// Empties the record.
void freeCoords(TTileCoords& coords);

class TTileTextureDescriptor : public std::enable_shared_from_this<TTileTextureDescriptor> {
 public:
  struct SplitData {
    int16_t mPage = 0;
    float mUStart = 0, mUEnd = 0, mVStart = 0, mVEnd = 0;
    uint16_t mKept1 = 0, mKept2 = 0;
    int16_t mWidth = 0, mHeight = 0;
    int16_t mOffsetX = 0, mOffsetY = 0;
  };

  // The live descriptor registered for the name cut at its last "."; empty
  // when there is none or it has died.
  static std::shared_ptr<TTileTextureDescriptor> Get(const str& name, bool now);
  // Fills the descriptor from image `index` of a checked coordinate record
  // and registers it under its image name.
  void SetAtlas(const std::shared_ptr<TTileAtlas>& atlas, const TTileCoords& coords, int index);
  std::shared_ptr<TTileTexture> GetOrCreateTileTexture();

  const str& GetName() const { return mName; }
  int16_t GetTileCount() const { return mTileCount; }
  const SplitData& GetSplit(int i) const { return mSplits[static_cast<size_t>(i)]; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  int8_t GetRows() const { return mRows; }
  int8_t GetColumns() const { return mColumns; }
  // The atlas while it lives: the atlas owns its descriptors, so this
  // reference is weak.
  std::shared_ptr<TTileAtlas> GetAtlas() const { return mAtlas.lock(); }

  // Image name -> descriptor, process-wide; a later descriptor of a name
  // replaces the earlier one.
  static std::map<str, std::weak_ptr<TTileTextureDescriptor>> allTileTextureDescriptors;

 private:
  str mName;
  int16_t mTileCount = 0;
  std::vector<SplitData> mSplits;
  int32_t mWidth = 0, mHeight = 0;
  int8_t mRows = 0, mColumns = 0;
  std::weak_ptr<TTileTexture> mTileTexture;
  std::weak_ptr<TTileAtlas> mAtlas;
};

class TTileAtlas : public TAsset {
 public:
  ~TTileAtlas() override;

  JX_CLASS_IDENTITY(TTileAtlas, TAsset)

  // The atlas of a ".tal" folder, loaded at once when new. A name of a file
  // inside the folder (ui/icons.tal/coords.tal) means the folder
  // (ui/icons.tal/); the folder's own name (ui/icons.tal) is kept as it is.
  static std::shared_ptr<TTileAtlas> Get(const str& name, bool now);
  static std::shared_ptr<TTileAtlas> InternalGet(const str& name);
  static std::shared_ptr<TTileAtlas> InternalNew(const str& name, bool unregistered);

  bool LoadCoords();
  bool LoadAtlas();
  void CreateTextures();
  // The folder name, "/" (unless the folder name ends in one) and the
  // page's name; empty for a page the atlas does not have.
  str GetPageName(uint32_t page) const;
  // Always empty: atlases hand out no textures by name.
  std::shared_ptr<TTexture> GetTextureRef(const str& name);
  std::shared_ptr<TTileAtlas> GetRef() { return std::static_pointer_cast<TTileAtlas>(TAsset::GetRef()); }
  void FreeAtlas();

  void Release() override {}
  void Restore() override {}
  bool Process() override { return LoadAtlas(); }

  const str& GetFolder() const { return mName; }
  const std::vector<std::shared_ptr<TTileTextureDescriptor>>& GetDescriptors() const { return mDescriptors; }
  const TTileCoords& GetCoords() const { return mCoords; }

 private:
  std::vector<std::shared_ptr<TTileTextureDescriptor>> mDescriptors;
  str mName;
  TTileCoords mCoords;
};

class TTileTexture : public TTexture {
 public:
  TTileTexture(const str& name, std::shared_ptr<TTileTextureDescriptor> descriptor);

  JX_CLASS_IDENTITY(TTileTexture, TTexture)

  // The tile texture registered for the name cut at its last "."; with `now`
  // loaded when it is not yet.
  static std::shared_ptr<TTileTexture> Get(str name, bool now);
  // The registered one, else a new unloaded one registered under the name
  // cut at its last ".".
  static std::shared_ptr<TTileTexture> Create(str name, std::shared_ptr<TTileTextureDescriptor> descriptor,
                                              bool now);

  bool Process() override;
  using TTexture::DrawSprite;
  void DrawSprite(const TDrawSpec& spec) override;
  // The whole image is copied: the source rectangle is not used.
  void CopyPixels(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) override;
  bool Lock(TColor32**, uint32_t*, ELockModes) override { return false; }
  void Unlock() override {}
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  str GetName() override { return mName; }
  bool IsSlow() override { return false; }
  bool IsRenderTarget() override { return false; }
  bool HasAlpha() override { return true; }
  void Clear() override {}
  bool Save(const str&, float) override { return false; }
  bool GetUV(float*, bool*) override { return false; }
  virtual std::pair<uint32_t, uint32_t> GetInternalSize() { return {0, 0}; }

  void DrawSplit(const TDrawSpec& spec, const TTileTextureDescriptor::SplitData& split,
                 const std::shared_ptr<TTexture>& page, const TVec2& cell, int xDirection, int yDirection);
  void CopySplit(const TTileTextureDescriptor::SplitData& split, const std::shared_ptr<TTexture>& page, int x,
                 int y, const std::shared_ptr<TTexture>& destination);

  const std::shared_ptr<TTileTextureDescriptor>& GetDescriptor() const { return mDescriptor; }

 private:
  bool EnsureLoaded();

  str mName;
  std::vector<std::shared_ptr<TTexture>> mPages;  // one per cell
  std::shared_ptr<TTileTextureDescriptor> mDescriptor;
  // Keeps the pages' atlas alive while the texture lives: the descriptor's
  // own reference to it is weak.
  std::shared_ptr<TTileAtlas> mAtlas;
};

// Registers the asset loaders of textures ("jpg", "png", "jp2", "pvr", "pvz",
// "pv7", "wbp") and tile atlases ("tal") with the asset manager.
void jxRegisterTextureLoaders();

}  // namespace CV52
