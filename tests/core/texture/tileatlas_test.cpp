// Tile atlases: reading "coords.tal", the names descriptors are found by,
// drawing an image tile by tile from its pages, and refusing malformed
// coordinate files. Pages are textures of the tests' own, registered under
// the page names before the atlas's tiles load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/render/recorder/glrecorder.h"
#include "core/texture/tileatlas.h"
#include "support/scratch.h"
#include "support/gl_test_support.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kRed;
using jxtest::kGreen;

// Builds the bytes of a coordinate file.
struct TCoordsFile {
  // One tile record: x and y place it on its page, w and h are its size there, offX and offY shift
  // it inside its cell, and fullW and fullH give the size of the whole image.
  struct Tile {
    int16_t x, y, fullW, fullH, offX, offY, w, h, page;
  };
  // One grid shape serves every image in the file. These are set apart from the grid vector, so a
  // test can make the header disagree with the entries that follow.
  int16_t rows = 1, columns = 1;
  std::vector<std::string> images;
  std::vector<uint32_t> grid;  // images x rows x columns
  // One value per page, written twice by Bytes(), so a page's two sizes are equal. The page count
  // in the file comes from this vector, not from pageNames, so the two must have the same length.
  std::vector<int16_t> pageSizes;
  std::vector<std::string> pageNames;
  std::vector<Tile> tiles;
  // Adds 64 zero bytes after the last tile record. Clearing it makes the records end the file
  // exactly.
  bool trailing = true;

  // Low byte first. Only the low 16 bits are kept, so -1 becomes FF FF and a size above 32767
  // would wrap.
  static void I16(std::string& s, int v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  static void U32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  // A name takes a fixed field of 64 bytes padded with zeros. A name of 64 characters or more
  // fills the field and leaves no terminating zero, which is how the "without end" cases are made.
  static void Name(std::string& s, const std::string& n) {
    std::string b = n.substr(0, 64);
    b.resize(64, '\0');
    s += b;
  }
  // Writes the sections in file order. For GridOfSix() that is 6 bytes of header, 64 of image
  // name, 24 of grid, 2 of page count, 8 of page sizes, 128 of page names, 4 of tile count and 6 x
  // 28 of tiles: 404 bytes, or 468 with the trailing ones. The malformed cases cut and patch by
  // these offsets, so a change of layout here must be carried over to them.
  std::string Bytes() const {
    std::string s;
    I16(s, static_cast<int>(images.size()));
    I16(s, rows);
    I16(s, columns);
    for (const auto& n : images) Name(s, n);
    for (uint32_t g : grid) U32(s, g);
    I16(s, static_cast<int>(pageSizes.size()));
    for (int16_t v : pageSizes) I16(s, v);
    for (int16_t v : pageSizes) I16(s, v);
    for (const auto& n : pageNames) Name(s, n);
    U32(s, static_cast<uint32_t>(tiles.size()));
    for (const Tile& t : tiles) {
      // Each record is 28 bytes: 4 here, 8 for position and full size, 4 for the two constants, 10
      // for offset, size and page, and 2 at the end.
      U32(s, 0);
      for (int v : {t.x, t.y, t.fullW, t.fullH}) I16(s, v);
      // The constants 7 and 9 differ from each other so that a test can tell the two fields apart
      // when they come back as mKept1 and mKept2.
      I16(s, 7);
      I16(s, 9);
      for (int v : {t.offX, t.offY, t.w, t.h, t.page}) I16(s, v);
      I16(s, 0);
    }
    if (trailing) s += std::string(64, '\0');
    return s;
  }
};

// One image of 300 x 200 in a 2 x 3 grid of 100 x 100 cells: row 0 from
// page A (tiles 0-2), row 1 from page B (tiles 3-5). The last cell's tile is
// trimmed to 50 x 50 at (25, 25) inside its cell.
TCoordsFile GridOfSix() {
  TCoordsFile f;
  f.rows = 2;
  f.columns = 3;
  f.images = {"grid.png"};
  f.grid = {0, 1, 2, 3, 4, 5};
  f.pageSizes = {512, 512};
  f.pageNames = {"pagea.png", "pageb.png"};
  for (int16_t i = 0; i < 6; ++i) {
    // The page changes once, between tiles 2 and 3, so a draw in grid order meets two runs of
    // equal pages. The x position starts again at 0 on page B: tile 3 is at 0, tile 4 at 100 and
    // tile 5 at 200.
    const int16_t page = i < 3 ? 0 : 1;
    if (i == 5)
      f.tiles.push_back({200, 0, 300, 200, 25, 25, 50, 50, page});
    else
      f.tiles.push_back({static_cast<int16_t>((i % 3) * 100), 0, 300, 200, 0, 0, 100, 100, page});
  }
  return f;
}

class TileAtlasTest : public TextureFilesTest {
 protected:
  // Lets go of the page textures first, so these references do not outlive what the base fixture
  // takes down.
  void TearDown() override {
    mPages.clear();
    TextureFilesTest::TearDown();
  }

  // Writes an atlas folder under the bundle and rescans.
  void PutAtlas(const std::string& folder, const std::string& coords, const std::vector<std::string>& pages = {}) {
    // The coordinate file and the page files must be on disk before the scan that follows. The
    // page files hold only the word "page", so tests that draw also register a texture under the
    // same path.
    jxTestWriteFile("assets/" + folder + "/coords.tal", coords);
    for (const auto& p : pages) jxTestWriteFile("assets/" + folder + "/" + p, "page");
    TFile::ScanForResources();
  }
  // A one-colour page texture, registered under the name the atlas asks for.
  void RegisterPage(const std::string& name, uint32_t rgba) {
    // The page is 512 x 512 to match the page sizes in GridOfSix(). One colour per page lets a
    // single pixel tell which page a cell was drawn from.
    auto page = jxtest::TTestTexture::Make(512, 512, rgba, "page");
    mManager.AddAsset(str(name.c_str()), page, false);
    // Keeps the page alive until TearDown, whatever kind of reference the manager holds.
    mPages.push_back(page);
  }
  // Draws in one 2D pass; answers the number of GL draw calls. The pixels
  // are checked after a second draw without the recorder in between.
  uint64_t Draw(const std::shared_ptr<TTexture>& t, const TDrawSpec& spec) {
    TRenderer* r = Renderer();
    uint64_t draws = 0;
    // The recorded pass comes first, so it is also the one that makes an unloaded texture load.
    // Each pass clears to black, so the pixels left at the end are those of the second pass alone.
    for (bool record : {true, false}) {
      ClearScreen(0, 0, 0, 1);
      std::unique_ptr<TGlRecorder> recorder;
      // Created before BeginDraw and read after EndDraw, so the count covers the whole pass but
      // not the clear. It is destroyed at the end of this round of the loop, which leaves the
      // second pass without it.
      if (record) recorder = std::make_unique<TGlRecorder>(TGlRecorder::kForward);
      EXPECT_TRUE(r->BeginDraw());
      EXPECT_TRUE(r->Begin2d());
      t->DrawSprite(spec);
      r->End2d();
      r->EndDraw(false);
      if (recorder) draws = recorder->Counts().mDrawCalls;
    }
    return draws;
  }

  std::vector<std::shared_ptr<TTexture>> mPages;
};

TEST_F(TileAtlasTest, ImageNamesAreCutAtTheFirstDotOrSpace) {
  TCoordsFile f;
  f.images = {"button.png", "play button"};
  // Two images in a 1 x 1 grid need two entries; both point at tile 0, which images may share.
  f.grid = {0, 0};
  f.pageSizes = {64};
  f.pageNames = {"p.png"};
  f.tiles = {{0, 0, 10, 12, 0, 0, 10, 12, 0}};
  PutAtlas("ui/icons.tal", f.Bytes());
  auto atlas = TTileAtlas::Get(str("ui/icons.tal"), true);
  ASSERT_TRUE(atlas);
  ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
  ASSERT_EQ(atlas->GetDescriptors().size(), 2u);

  auto button = TTileTextureDescriptor::Get(str("button"), false);
  ASSERT_TRUE(button);
  EXPECT_EQ(TTileTextureDescriptor::Get(str("button.png"), false), button);
  EXPECT_EQ(TTileTextureDescriptor::Get(str("button.jpg"), false), button);
  EXPECT_TRUE(button->GetName() == str("button"));
  EXPECT_EQ(button->GetWidth(), 10);
  EXPECT_EQ(button->GetHeight(), 12);
  auto play = TTileTextureDescriptor::Get(str("play"), false);
  ASSERT_TRUE(play);
  EXPECT_NE(play, button);
  // The stored name was cut at the space, but a lookup is not: "play button" finds nothing,
  // whereas "button.png" above was cut at its dot.
  EXPECT_FALSE(TTileTextureDescriptor::Get(str("play button"), false));
  // The atlas's own lookup takes the name as it is and does not drop the extension.
  EXPECT_FALSE(atlas->GetTextureRef(str("button.png")));
}

TEST_F(TileAtlasTest, AFolderNameKeepsItsFolderAndAFileNameMeansItsFolder) {
  PutAtlas("ui/icons.tal", GridOfSix().Bytes());
  auto byFolder = TTileAtlas::Get(str("ui/icons.tal"), true);
  ASSERT_TRUE(byFolder);
  EXPECT_TRUE(byFolder->GetFolder() == str("ui/icons.tal"));
  EXPECT_EQ(byFolder->GetLoadState(), TAsset::kLoaded);
  EXPECT_TRUE(byFolder->GetPageName(1) == str("ui/icons.tal/pageb.png"));
  // An index past the last page gives an empty name.
  EXPECT_TRUE(byFolder->GetPageName(2).empty());
  EXPECT_EQ(TTileAtlas::Get(str("ui/icons.tal"), false), byFolder);

  auto byFile = TTileAtlas::Get(str("ui/icons.tal/coords.tal"), true);
  ASSERT_TRUE(byFile);
  // The folder taken from a file name keeps its trailing slash, so this is a different atlas
  // object from byFolder although both read the same coordinates. Page names still come out with a
  // single slash.
  EXPECT_TRUE(byFile->GetFolder() == str("ui/icons.tal/"));
  EXPECT_EQ(byFile->GetLoadState(), TAsset::kLoaded);
  // Any file name in the folder leads to the same atlas. The page file itself was not written
  // here.
  EXPECT_EQ(TTileAtlas::Get(str("ui/icons.tal/pagea.png"), true), byFile);
  EXPECT_TRUE(byFile->GetPageName(0) == str("ui/icons.tal/pagea.png"));
}

TEST_F(TileAtlasTest, AGridOfTwoByThreeCutsCellsOfAHundredPixels) {
  PutAtlas("grid.tal", GridOfSix().Bytes());
  // The atlas has to be held while its descriptors are looked up, since they go away with it.
  auto atlas = TTileAtlas::Get(str("grid.tal"), true);
  ASSERT_TRUE(atlas);
  auto d = TTileTextureDescriptor::Get(str("grid"), false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->GetRows(), 2);
  EXPECT_EQ(d->GetColumns(), 3);
  EXPECT_EQ(d->GetTileCount(), 6);
  const auto& last = d->GetSplit(5);
  EXPECT_EQ(last.mPage, 1);
  // Texture coordinates are page pixels over the page size: the tile starts at x 200 and is 50
  // wide, so it ends at 250 of 512.
  EXPECT_FLOAT_EQ(last.mUStart, 200.0f / 512);
  EXPECT_FLOAT_EQ(last.mUEnd, 250.0f / 512);
  EXPECT_FLOAT_EQ(last.mVEnd, 50.0f / 512);
  EXPECT_EQ(last.mOffsetX, 25);
  EXPECT_EQ(last.mKept1, 7);
  EXPECT_EQ(last.mKept2, 9);

  auto t = d->GetOrCreateTileTexture();
  ASSERT_TRUE(t);
  EXPECT_EQ(d->GetOrCreateTileTexture(), t);
  EXPECT_EQ(TTileTexture::Get(str("grid.png"), false), t);
  // Creating the tile texture loads nothing. Its size comes from the descriptor, and asking for it
  // must not start a load, which the second check of the state confirms.
  EXPECT_EQ(t->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(t->GetWidth(), 300u);  // no load needed
  EXPECT_EQ(t->GetHeight(), 200u);
  EXPECT_EQ(t->GetLoadState(), TAsset::kNotLoaded);
  // It has no surface of its own, so there is no internal size to report and Lock is refused for
  // reading and for writing.
  EXPECT_EQ(t->GetInternalSize(), std::make_pair(0u, 0u));
  EXPECT_TRUE(t->HasAlpha());
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  EXPECT_FALSE(t->Lock(&px, &pitch, TTexture::kLockReadOnly));
  EXPECT_FALSE(t->Lock(&px, &pitch, TTexture::kLockWriteOnly));
}

TEST_F(TileAtlasTest, EachPageRunIsOneDrawAndEachCellLandsInItsPlace) {
  PutAtlas("grid.tal", GridOfSix().Bytes(), {"pagea.png", "pageb.png"});
  RegisterPage("grid.tal/pagea.png", kRed);
  RegisterPage("grid.tal/pageb.png", kGreen);
  auto atlas = TTileAtlas::Get(str("grid.tal"), true);
  ASSERT_TRUE(atlas);
  auto t = TTileTextureDescriptor::Get(str("grid"), false)->GetOrCreateTileTexture();

  // Centred at (160, 110): corner 0 is (10, 10).
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(160, 110), 1, 1, 0)), 2u);
  EXPECT_EQ(t->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(Pixel(60, 60), kRed);     // cell (0, 0)
  EXPECT_EQ(Pixel(260, 60), kRed);    // cell (0, 2)
  EXPECT_EQ(Pixel(160, 160), kGreen); // cell (1, 1)
  // Cell (1, 2) starts at (200, 100) from corner 0; its tile covers 25..75.
  EXPECT_EQ(Pixel(260, 160), kGreen);
  // Cell (1, 2) covers x 210..310 and y 110..210 on screen, its tile x 235..285 and y 135..185.
  // This point and the next lie in the cell but outside the tile, so they stay black.
  EXPECT_EQ(Pixel(215, 115), kBlack);
  EXPECT_EQ(Pixel(300, 160), kBlack);
}

TEST_F(TileAtlasTest, AHorizontallyMirroredDrawWalksTheColumnsLeftOfCornerZero) {
  PutAtlas("grid.tal", GridOfSix().Bytes(), {"pagea.png", "pageb.png"});
  RegisterPage("grid.tal/pagea.png", kRed);
  RegisterPage("grid.tal/pageb.png", kGreen);
  // Not used again by name, but without this reference the descriptor lookup on the next line
  // would find nothing to call.
  auto atlas = TTileAtlas::Get(str("grid.tal"), true);
  auto t = TTileTextureDescriptor::Get(str("grid"), false)->GetOrCreateTileTexture();

  // Mirrored, corner 0 is (310, 10): cell (1, 2) spans x 10..110 and its
  // tile x 35..85.
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(160, 110), 1, 1, TDrawSpec::kMirrorX)), 2u);
  // The tile runs from 225 to 275 pixels away from corner 0, so mirrored it covers 310 - 275 = 35
  // to 310 - 225 = 85.
  EXPECT_EQ(Pixel(60, 160), kGreen);
  EXPECT_EQ(Pixel(25, 160), kBlack);
  EXPECT_EQ(Pixel(95, 160), kBlack);
  EXPECT_EQ(Pixel(260, 160), kGreen);  // cell (1, 0)
  EXPECT_EQ(Pixel(60, 60), kRed);
}

TEST_F(TileAtlasTest, AMissingPageFailsTheTileTexture) {
  PutAtlas("grid.tal", GridOfSix().Bytes(), {"pagea.png"});
  RegisterPage("grid.tal/pagea.png", kRed);
  auto atlas = TTileAtlas::Get(str("grid.tal"), true);
  auto t = TTileTextureDescriptor::Get(str("grid"), false)->GetOrCreateTileTexture();
  // Started after the atlas has loaded, so it sees only what drawing logs.
  TDbgCapture log;
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(160, 110), 1, 1, 0)), 0u);
  EXPECT_EQ(t->GetLoadState(), TAsset::kLoadFailed);
  // Draw() draws twice, yet the missing page is named once: a failed load is not tried again on
  // the next draw.
  EXPECT_EQ(log.Count("grid.tal/pageb.png"), 1u);
}

TEST_F(TileAtlasTest, DroppingTheAtlasFreesItsDescriptors) {
  PutAtlas("grid.tal", GridOfSix().Bytes());
  std::weak_ptr<TTileAtlas> weakAtlas;
  std::weak_ptr<TTileTextureDescriptor> weakDescriptor;
  {
    auto atlas = TTileAtlas::Get(str("grid.tal"), true);
    weakAtlas = atlas;
    // The pointer returned by Get is gone at the end of this statement, so from here on only the
    // atlas keeps the descriptor alive.
    weakDescriptor = TTileTextureDescriptor::Get(str("grid"), false);
    ASSERT_FALSE(weakDescriptor.expired());
    // The descriptor can reach its atlas but does not own it; otherwise the two would keep each
    // other alive and the checks after this block would fail.
    EXPECT_EQ(weakDescriptor.lock()->GetAtlas(), atlas);
  }
  EXPECT_TRUE(weakAtlas.expired());
  EXPECT_TRUE(weakDescriptor.expired());
  EXPECT_FALSE(TTileTextureDescriptor::Get(str("grid"), false));

  // A live tile texture keeps its descriptor and the pages' atlas.
  std::shared_ptr<TTileTexture> texture;
  {
    auto atlas = TTileAtlas::Get(str("grid.tal"), true);
    weakAtlas = atlas;
    texture = TTileTextureDescriptor::Get(str("grid"), false)->GetOrCreateTileTexture();
  }
  EXPECT_FALSE(weakAtlas.expired());
  // The texture was the last owner, so dropping it releases the atlas at once.
  texture.reset();
  EXPECT_TRUE(weakAtlas.expired());
}

TEST_F(TileAtlasTest, TheLoadersMakeAtlasesAndPictures) {
  PutAtlas("grid.tal", GridOfSix().Bytes(), {"pagea.png"});
  jxTestWriteFile("assets/pic.png", "x");
  TFile::ScanForResources();
  jxRegisterTextureLoaders();
  std::shared_ptr<TAsset> atlas = mManager.LoadAsset(str("grid.tal/coords.tal"), true, false);
  std::shared_ptr<TAsset> picture = mManager.LoadAsset(str("pic"), false, false);
  // Loaders are registered for the whole process, so they are removed again for the tests that
  // follow. This stands before the assertions because a failing ASSERT leaves the test at once and
  // would skip it.
  for (const char* e : {"jpg", "png", "jp2", "pvr", "pvz", "pv7", "wbp", "tal"})
    TAssetManager::UnregisterLoader(str(e));
  ASSERT_TRUE(atlas);
  EXPECT_TRUE(atlas->IsKindOf(TTileAtlas::ClassId()));
  EXPECT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
  ASSERT_TRUE(picture);
  // Only the kind of asset is checked: "pic" was found without its extension, and its one-byte
  // file is no real image.
  EXPECT_TRUE(picture->IsKindOf(TTexture::ClassId()));
  EXPECT_FALSE(picture->IsKindOf(TTileAtlas::ClassId()));
}

// --- malformed coordinate files ---------------------------------------------

struct MalformedCase {
  const char* what;
  // A function, so the bytes are built when the case runs and not while the list of parameters is
  // put together.
  std::function<std::string()> bytes;
};

// Changes the fields before they are turned into bytes, so the rest of the file stays well formed
// and the case breaks one thing only. Faults the builder cannot express, such as a false count,
// are made on the finished bytes instead.
std::string Patched(const std::function<void(TCoordsFile&)>& change) {
  TCoordsFile f = GridOfSix();
  change(f);
  return f.Bytes();
}

class MalformedCoords : public TileAtlasTest, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedCoords, FailsWithOneLogLineNamingTheFile) {
  PutAtlas("bad.tal", GetParam().bytes());
  TDbgCapture log;
  TTileCoords coords;
  EXPECT_FALSE(readCoords(coords, "bad.tal/coords.tal"));
  // A refused file leaves nothing half read behind, even when the fault sits in the last section.
  EXPECT_EQ(coords.mImageCount, 0);
  EXPECT_TRUE(coords.mTiles.empty());
  // Must be an ASSERT, because the message of the next check reads the first line.
  ASSERT_EQ(log.Lines().size(), 1u) << GetParam().what;
  EXPECT_TRUE(log.Contains("bad.tal/coords.tal")) << log.Lines()[0];

  // Starts the count afresh, so the load of the atlas has to log exactly one line of its own.
  log.Clear();
  auto atlas = TTileAtlas::Get(str("bad.tal"), true);
  // Get returns an atlas even when its coordinates are refused, so callers have to look at the
  // load state and not only at the pointer.
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->GetLoadState(), TAsset::kLoadFailed);
  EXPECT_TRUE(atlas->GetDescriptors().empty());
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_FALSE(TTileTextureDescriptor::Get(str("grid"), false));
}

std::string Cut(const std::string& s, size_t n) { return s.substr(0, n); }

// Cuts are counted from the layout in Bytes(): 6 + 64 + 10 keeps two and a half of the six grid
// entries, and size - 64 - 10 drops the trailing bytes and the last 10 of the final record. With
// 200 columns the header asks for 400 grid entries while six are written. The negative count
// passes its length of 6 because the string holds zero bytes, at which it would otherwise end.
INSTANTIATE_TEST_SUITE_P(
    TileAtlas, MalformedCoords,
    testing::Values(
        MalformedCase{"empty", [] { return std::string(); }},
        MalformedCase{"short header", [] { return Cut(GridOfSix().Bytes(), 5); }},
        MalformedCase{"negative image count", [] { return std::string("\xff\xff\x01\x00\x01\x00", 6); }},
        MalformedCase{"no rows", [] { return Patched([](TCoordsFile& f) { f.rows = 0; }); }},
        MalformedCase{"too many columns", [] { return Patched([](TCoordsFile& f) { f.columns = 200; }); }},
        MalformedCase{"image name without end", [] { return Patched([](TCoordsFile& f) { f.images[0] = std::string(64, 'a'); }); }},
        MalformedCase{"grid cut short", [] { return Cut(GridOfSix().Bytes(), 6 + 64 + 10); }},
        MalformedCase{"image count beyond the file", [] { std::string s = GridOfSix().Bytes(); s[0] = '\xff'; s[1] = '\x7f'; return s; }},
        MalformedCase{"page size zero", [] { return Patched([](TCoordsFile& f) { f.pageSizes[1] = 0; }); }},
        MalformedCase{"page name with ..", [] { return Patched([](TCoordsFile& f) { f.pageNames[0] = "../secret.png"; }); }},
        MalformedCase{"page name ..", [] { return Patched([](TCoordsFile& f) { f.pageNames[0] = "a/../../b.png"; }); }},
        MalformedCase{"absolute page name", [] { return Patched([](TCoordsFile& f) { f.pageNames[0] = "/etc/passwd"; }); }},
        MalformedCase{"page name with a root", [] { return Patched([](TCoordsFile& f) { f.pageNames[0] = "user:prefs.dat"; }); }},
        MalformedCase{"empty page name", [] { return Patched([](TCoordsFile& f) { f.pageNames[1] = ""; }); }},
        MalformedCase{"page name without end", [] { return Patched([](TCoordsFile& f) { f.pageNames[1] = std::string(70, 'p'); }); }},
        MalformedCase{"tile records cut short", [] { std::string s = GridOfSix().Bytes(); return Cut(s, s.size() - 64 - 10); }},
        MalformedCase{"tile count beyond the file", [] {
          TCoordsFile f = GridOfSix();
          f.trailing = false;
          std::string s = f.Bytes();
          // Without trailing bytes the records are the last 6 x 28 = 168 bytes and the tile count
          // is the 4 before them, at 404 - 168 - 4 = 232. The patched count reads 0x0FFFFFFF, far
          // more records than the file holds.
          const size_t at = s.size() - 6 * 28 - 4;
          s[at] = s[at + 1] = s[at + 2] = '\xff';
          s[at + 3] = '\x0f';
          return s;
        }},
        MalformedCase{"tile on a missing page", [] { return Patched([](TCoordsFile& f) { f.tiles[2].page = 2; }); }},
        MalformedCase{"tile on a negative page", [] { return Patched([](TCoordsFile& f) { f.tiles[2].page = -1; }); }},
        MalformedCase{"negative tile size", [] { return Patched([](TCoordsFile& f) { f.tiles[0].w = -4; }); }},
        MalformedCase{"grid entry beyond the tiles", [] { return Patched([](TCoordsFile& f) { f.grid[4] = 6; }); }}),
    [](const testing::TestParamInfo<MalformedCase>& info) {
      std::string n;
      // GoogleTest allows only letters, digits and underscores in these names, and they must be
      // unique, so two descriptions may not differ in punctuation alone. The cast is needed
      // because isalnum is undefined for negative char values.
      for (char ch : std::string(info.param.what)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(TileAtlasTest, AFolderWithoutCoordinatesFailsWithOneLine) {
  jxTestWriteFile("assets/empty.tal/page.png", "x");
  TFile::ScanForResources();
  TDbgCapture log;
  auto atlas = TTileAtlas::Get(str("empty.tal"), true);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->GetLoadState(), TAsset::kLoadFailed);
  // The missing file is reported once, under the full path that was tried.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("empty.tal/coords.tal"));
}

TEST_F(TileAtlasTest, AFileWithoutTrailingBytesStillReads) {
  TCoordsFile f = GridOfSix();
  f.trailing = false;
  PutAtlas("short.tal", f.Bytes());
  TTileCoords coords;
  ASSERT_TRUE(readCoords(coords, "short.tal/coords.tal"));
  EXPECT_EQ(coords.mTileCount, 6u);
  EXPECT_EQ(coords.mPageCount, 2);
  EXPECT_TRUE(coords.mPageNames[1] == str("pageb.png"));
  // Empties the structure, so it holds no grid afterwards.
  freeCoords(coords);
  EXPECT_TRUE(coords.mGrid.empty());
}

}  // namespace

TEST_F(TileAtlasTest, PageNamesAreFoundWhateverTheirCase) {
  TCoordsFile f = GridOfSix();
  f.pageNames = {"PageA.png", "PAGEB.PNG"};
  PutAtlas("grid.tal", f.Bytes(), {"PageA.png", "PAGEB.PNG"});
  auto atlas = TTileAtlas::Get(str("grid.tal"), true);
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->GetPageName(0), str("grid.tal/pagea.png"));
  EXPECT_EQ(atlas->GetPageName(1), str("grid.tal/pageb.png"));
  // The page is found under this name although the test wrote the file as PAGEB.PNG.
  EXPECT_TRUE(TFile::Exists(atlas->GetPageName(1)));
}

// Copying a tile texture copies each cell's tile from its page to the cell's
// place (trimmed tiles at their offsets); what no tile covers stays as it was.
TEST_F(TileAtlasTest, CopyingATileTexturePutsEachTileInItsCell) {
  PutAtlas("grid.tal", GridOfSix().Bytes(), {"pagea.png", "pageb.png"});
  for (const auto& [name, colour] : {std::pair<const char*, uint32_t>{"grid.tal/pagea.png", 0xFFFF0000u},
                                     std::pair<const char*, uint32_t>{"grid.tal/pageb.png", 0xFF00FF00u}}) {
    auto page = TSurfaceTexture::Create(512, 512, true, TTexture::kTypePlain, true, true, str());
    ASSERT_TRUE(page);
    // These pages are surfaces filled from a pixel array, in place of the textures RegisterPage
    // makes.
    std::vector<TColor32> px(512 * 512, TColor32(colour));
    page->GetTextureData()->FillSurface(512, 512, px.data());
    mManager.AddAsset(str(name), page, false);
    mPages.push_back(page);
  }
  auto atlas = TTileAtlas::Get(str("grid.tal"), true);
  ASSERT_TRUE(atlas);
  auto t = TTileTextureDescriptor::Get(str("grid"), false)->GetOrCreateTileTexture();
  ASSERT_TRUE(t);

  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "into a slow texture" : "into a GPU texture");
    auto dest = TSurfaceTexture::Create(320, 220, true, slow ? TTexture::kTypeSlow : TTexture::kTypePlain, true,
                                        true, str());
    ASSERT_TRUE(dest);
    // A background that neither page contains, so a pixel still blue was not touched by the copy.
    std::vector<TColor32> blue(320 * 220, TColor32(0xFF0000FFu));
    dest->GetTextureData()->FillSurface(320, 220, blue.data());
    const TRect ignored(0, 0, 1, 1);  // the whole image is copied whatever the source says
    // The 300 x 200 image lands on x 10..309 and y 5..204, which leaves a border on all sides of
    // the 320 x 220 target.
    t->CopyPixels(10, 5, &ignored, dest);

    TColor32* px = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(dest->Lock(&px, &pitch, TTexture::kLockReadOnly));
    // The pitch is used in pixels, not bytes, since it indexes an array of TColor32.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * pitch + x].mColor; };
    EXPECT_EQ(at(10, 5), 0xFFFF0000u);     // cell (0, 0), first pixel
    EXPECT_EQ(at(309, 104), 0xFFFF0000u);  // cell (0, 2), last pixel
    EXPECT_EQ(at(9, 5), 0xFF0000FFu);      // left of the copy
    EXPECT_EQ(at(10, 4), 0xFF0000FFu);     // above it
    EXPECT_EQ(at(110, 105), 0xFF00FF00u);  // cell (1, 1)
    // Cell (1, 2) starts at (210, 105); the offset of 25 puts the tile's first pixel at (235,
    // 130), and its size of 50 puts the last at (284, 179).
    EXPECT_EQ(at(235, 130), 0xFF00FF00u);  // the trimmed tile of cell (1, 2) ...
    EXPECT_EQ(at(284, 179), 0xFF00FF00u);
    EXPECT_EQ(at(234, 130), 0xFF0000FFu);  // ... and around it
    EXPECT_EQ(at(285, 179), 0xFF0000FFu);
    // One row below the tile's last, still inside the cell.
    EXPECT_EQ(at(250, 180), 0xFF0000FFu);
    EXPECT_EQ(at(10, 205), 0xFF0000FFu);   // below the image
    // The pixels are read through the locked pointer, so this has to come after the last check.
    dest->Unlock();
  }
}
