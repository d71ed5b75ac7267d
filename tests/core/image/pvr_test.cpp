/*
 * Checks how PVR textures are loaded, unpacked and decoded to pixels, using files built in memory
 * so that each expected size and colour can be worked out by hand. The fixture tests write bytes
 * under the assets folder, rescan, load them through jxLoadPvrImage and compare the resulting
 * TPvrImage fields, levels and software pixels. Refusals are tested as well: the load must return
 * false and name the offending file once in the debug log. The final test needs no files and calls
 * the archive extractor directly on a memory buffer.
 */
#include "core/image/pvr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "support/image_encoders.h"
#include "core/platform.h"
#include "support/fs_fixture.h"
#include "support/pixel_colours.h"

using namespace CV52;

namespace {

using jxtestimg::Pvr;
using jxtestimg::Le16;
using jxtestimg::PvrtcBlock;
using jxtestimg::Put32;
using jxtestimg::SevenZip;

using jxtest::kArgbRed;
using jxtest::kArgbBlue;

// Colour A opaque red (5:5:4), colour B opaque blue (5:5:5), modulation mode 0.
constexpr uint32_t kRedBlue = 0x801F0000u | 0xFC00u;

// Holds the two steps the file-based tests share: placing a texture where the loader finds it, and
// decoding its top level to comparable words.
class PvrFiles : public TFsFixture {
 protected:
  // Loads use the name without the "assets/" prefix. The rescan follows every write, so a test may
  // add files at any point or write the same name again, as the PVRTC cases do with c.pvr.
  void Add(const std::string& name, const std::string& bytes) {
    Put("assets/" + name, bytes);
    TFile::ScanForResources();
  }
  // Decodes from the stored level data, not from mSlowPixels, so it also works on images loaded
  // with slow off. EXPECT is used because gtest's ASSERT macros cannot appear in a function that
  // returns a value; after a failed decode the loop still runs on whatever p holds. Words() is
  // read as one run of mWidth * mHeight, which assumes rows without padding.
  static std::vector<uint32_t> Level0(const TPvrImage& image) {
    TImagePixels p;
    EXPECT_TRUE(jxDecodePvrLevel(image, 0, p));
    std::vector<uint32_t> out;
    for (size_t i = 0; i < size_t{p.mWidth} * p.mHeight; ++i) out.push_back(p.Words()[i].mColor);
    return out;
  }
};

}  // namespace

TEST_F(PvrFiles, TrailerGivesThePictureSize) {
  // The trailer says 300 x 200 inside 512 x 512 storage, so picture and storage sizes must differ
  // after loading. In n.pvr the declared data size is 64 * 32, which leaves the extra text outside
  // the pixels; as it is no trailer, the picture keeps the storage size.
  Add("t.pvr", Pvr(512, 512, 7, std::string(512 * 512, '\x40'), 0, 300, 200));
  Add("n.pvr", Pvr(64, 32, 7, std::string(64 * 32, '\x40') + "not a trailer, just bytes", 0, -1, -1, 64 * 32));
  TPvrImage image;
  ASSERT_TRUE(jxLoadPvrImage("t.pvr", "", false, 2048, image));
  EXPECT_EQ(image.mStorageWidth, 512u);
  EXPECT_EQ(image.mStorageHeight, 512u);
  EXPECT_EQ(image.mWidth, 300u);
  EXPECT_EQ(image.mHeight, 200u);
  ASSERT_EQ(image.mLevels.size(), 1u);
  EXPECT_EQ(image.mGLFormat, kGLLuminance);
  EXPECT_EQ(image.mGLType, kGLUnsignedByte);
  EXPECT_FALSE(image.mHasAlpha);
  EXPECT_TRUE(image.mSlowPixels.Empty());
  ASSERT_TRUE(jxLoadPvrImage("n.pvr", "", false, 2048, image));
  EXPECT_EQ(image.mWidth, 64u);
  EXPECT_EQ(image.mHeight, 32u);
}

TEST_F(PvrFiles, UncompressedFormatsBecomeWords) {
  struct Case {
    uint32_t code;
    std::string pixels;  // two pixels
    uint32_t glFormat, glType;
    bool alpha;
    std::vector<uint32_t> want;
  };
  // Expected words are 0xAARRGGBB. For code 16, 0xF0A5 splits into red F, green 0, blue A, alpha
  // 5, and each nibble is doubled to give 0x55FF00AA. For code 19, 0x8010 has red 16 and blue 16
  // of 31, which widen to 0x84. Strings holding a zero byte pass their length explicitly, since
  // the constructor would otherwise stop at that byte.
  const std::vector<Case> cases = {
      {7, std::string("\x00\xC8", 2), kGLLuminance, kGLUnsignedByte, false, {0xFF000000u, 0xFFC8C8C8u}},
      {22, "\x11\xFF", kGLLuminance, kGLUnsignedByte, false, {0xFF111111u, 0xFFFFFFFFu}},
      {16, Le16({0xF0A5, 0x000F}), kGLRgba, kGLUnsignedShort4444, true, {0x55FF00AAu, 0xFF000000u}},
      {17, Le16({0x07C1, 0xF83E}), kGLRgba, kGLUnsignedShort5551, true, {0xFF00FF00u, 0x00FF00FFu}},
      {18, std::string("\x01\x02\x03\x04\xFF\x80\x00\xFE", 8), kGLRgba, kGLUnsignedByte, true,
       {0x04010203u, 0xFEFF8000u}},
      {19, Le16({0x07E0, 0x8010}), kGLRgb, kGLUnsignedShort565, false, {0xFF00FF00u, 0xFF840084u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string name = "f" + std::to_string(c.code) + ".pvr";
    // Half of the two-pixel string is one pixel, so the data holds a 2 x 1 level followed by a 1 x
    // 1 level, hence the two levels expected below.
    Add(name, Pvr(2, 1, c.code, c.pixels + c.pixels.substr(0, c.pixels.size() / 2)));  // + a 1 x 1 level
    TPvrImage image;
    ASSERT_TRUE(jxLoadPvrImage(name.c_str(), "", true, 2048, image));
    EXPECT_EQ(image.mGLFormat, c.glFormat);
    EXPECT_EQ(image.mGLType, c.glType);
    EXPECT_EQ(image.mHasAlpha, c.alpha);
    ASSERT_EQ(image.mLevels.size(), 2u);
    ASSERT_FALSE(image.mSlowPixels.Empty());
    EXPECT_EQ(image.mSlowPixels.mStorageWidth, 2u);
    // The slow copy made during loading and the separate decode by Level0 must agree on the same
    // colours.
    EXPECT_EQ(image.mSlowPixels.Words()[0].mColor, c.want[0]);
    EXPECT_EQ(image.mSlowPixels.Words()[1].mColor, c.want[1]);
    EXPECT_EQ(Level0(image), c.want);
  }
}

TEST_F(PvrFiles, PvrtcBlocksDecodeInSoftware) {
  // Blocks are stored in Morton order: for 2 x 2 blocks (0,0), (0,1), (1,0), (1,1).
  struct Case {
    const char* name;
    uint32_t code, width, height;
    std::vector<std::string> blocks;
    // Pixels that differ from `rest`.
    std::vector<std::tuple<int, int, uint32_t>> special;
    uint32_t rest;
  };
  // Within a case all blocks share the same two colours, so blending between neighbouring blocks
  // changes nothing and each pixel depends on its modulation bits alone. In the layout case, bits
  // 18 and 19 are pixel 9 of a 4 x 4 block, at (1, 2); the second block sits at (0, 1), so the
  // blue pixel lands at (1, 6). In the 2bpp direct case, bit 13 is (5, 1) of an 8 x 4 block, and
  // the fourth block starts at (8, 4), giving (13, 5).
  const std::vector<Case> cases = {
      {"4bpp layout", 25, 8, 8,
       {PvrtcBlock(0, kRedBlue), PvrtcBlock(3u << 18, kRedBlue), PvrtcBlock(0xFFFFFFFF, kRedBlue), PvrtcBlock(0, kRedBlue)},
       [] {
         std::vector<std::tuple<int, int, uint32_t>> s{{1, 6, kArgbBlue}};
         for (int y = 0; y < 4; ++y)
           for (int x = 4; x < 8; ++x) s.emplace_back(x, y, kArgbBlue);
         return s;
       }(),
       kArgbRed},
      // weight 3 of 8: red 255 * 5 / 8, blue 255 * 3 / 8
      {"4bpp weights", 25, 8, 8, std::vector<std::string>(4, PvrtcBlock(0x55555555, kRedBlue)), {}, 0xFF9F005Fu},
      // mode 1, value 2: half way, punched through
      {"4bpp punch", 25, 8, 8, std::vector<std::string>(4, PvrtcBlock(0xAAAAAAAA, kRedBlue | 1)), {}, 0x007F007Fu},
      // translucent A: alpha 7, red 15, green 8, blue 5 -> 238, 255, 140, 181
      {"4bpp translucent", 25, 8, 8, std::vector<std::string>(4, PvrtcBlock(0, 0x801F0000u | 0x7F8A)), {}, 0xEEFF8CB5u},
      {"2bpp direct", 24, 16, 8,
       {PvrtcBlock(0, kRedBlue), PvrtcBlock(0, kRedBlue), PvrtcBlock(0, kRedBlue), PvrtcBlock(1u << 13, kRedBlue)},
       {{13, 5, kArgbBlue}},
       kArgbRed},
      // interpolated mode with every stored value 3: the others average to 8 too
      {"2bpp interpolated", 24, 16, 8, std::vector<std::string>(4, PvrtcBlock(0xFFFFFFFE, kRedBlue | 1)), {}, kArgbBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data;
    for (const std::string& b : c.blocks) data += b;
    // The 0xFF alpha mask selects the RGBA variants checked below; a zero mask gives the RGB one,
    // as the level chain test shows.
    Add("c.pvr", Pvr(c.width, c.height, c.code, data, 0xFF));
    TPvrImage image;
    ASSERT_TRUE(jxLoadPvrImage("c.pvr", "", false, 2048, image));
    EXPECT_EQ(image.mGLFormat, c.code == 24 ? kGLPvrtcRgba2 : kGLPvrtcRgba4);
    EXPECT_EQ(image.mGLType, 0u);
    EXPECT_TRUE(image.mHasAlpha);
    const std::vector<uint32_t> got = Level0(image);
    ASSERT_EQ(got.size(), size_t{c.width} * c.height);
    std::vector<uint32_t> want(got.size(), c.rest);
    for (const auto& [x, y, v] : c.special) want[y * c.width + x] = v;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], want[i]) << std::hex << "pixel " << std::dec << i % c.width << "," << i / c.width;
  }
}

TEST_F(PvrFiles, PvrtcLevelChainAndRgbVariant) {
  std::string data;
  std::vector<size_t> sizes;
  // The exit sits after the append so that the 1 x 1 level is included and w never reaches 0.
  for (uint32_t w = 1024;; w /= 2) {
    sizes.push_back(jxPvrLevelBytes(25, w, w));
    data += std::string(sizes.back(), '\0');
    if (w == 1) break;
  }
  // The literal list checks jxPvrLevelBytes independently, as the data above was sized with it. At
  // 4 bits a pixel 1024 x 1024 takes 524288 bytes, but a level never drops below 2 x 2 blocks of 8
  // bytes, so 8 x 8 and everything smaller takes 32.
  EXPECT_EQ(sizes, (std::vector<size_t>{524288, 131072, 32768, 8192, 2048, 512, 128, 32, 32, 32, 32}));
  Add("big.pvr", Pvr(1024, 1024, 25, data, 0));
  TPvrImage image;
  ASSERT_TRUE(jxLoadPvrImage("big.pvr", "", false, 2048, image));
  ASSERT_EQ(image.mLevels.size(), 11u);
  for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(image.mLevels[i].mSize, sizes[i]) << i;
  EXPECT_EQ(image.mLevels[10].mWidth, 1u);
  EXPECT_EQ(image.mGLFormat, kGLPvrtcRgb4);  // no alpha mask: the RGB variant
  EXPECT_FALSE(image.mHasAlpha);
  TImagePixels tiny;
  // The smallest level still fills 32 bytes, yet its decoded picture must be cut down to 1 x 1.
  ASSERT_TRUE(jxDecodePvrLevel(image, 10, tiny));
  EXPECT_EQ(tiny.mWidth, 1u);
}

TEST_F(PvrFiles, BadFilesAreRefusedWithOneLine) {
  const std::string level18(4 * 4 * 4, '\x10');
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string badTag = Pvr(4, 4, 18, level18);
  // Byte 44 is where the "PVR!" tag of the 52-byte header begins.
  badTag[44] = 'X';
  // Each entry breaks one thing. Cutting at 51 leaves the header one byte short, and cutting at 60
  // leaves 8 of the 64 pixel bytes. The trailer asks for width 5 from storage 4 wide. For npot.pvr
  // the 96 bytes are more than the 48 that 12 x 8 needs at 4 bits a pixel, so the width of 12 is
  // the reason for refusal, not a lack of data.
  const std::vector<Case> cases = {
      {"code20.pvr", Pvr(4, 4, 20, level18)},
      {"empty.pvr", ""},
      {"short.pvr", Pvr(4, 4, 18, level18).substr(0, 51)},
      {"tag.pvr", badTag},
      {"nodata.pvr", Pvr(4, 4, 18, level18, 0, -1, -1, 0)},
      {"lying.pvr", Pvr(4, 4, 18, level18, 0, -1, -1, 1 << 30)},
      {"cut.pvr", Pvr(4, 4, 18, level18).substr(0, 60)},
      {"level.pvr", Pvr(4, 4, 18, level18 + std::string(6, '\0'))},  // level 1 needs 16
      {"trailer.pvr", Pvr(4, 4, 18, level18, 0, 5, 4)},
      {"zero.pvr", Pvr(0, 4, 18, level18)},
      {"huge.pvr", Pvr(100000, 100000, 18, level18)},
      {"npot.pvr", Pvr(12, 8, 25, std::string(96, '\0'))},
  };
  for (const Case& c : cases) Add(c.name, c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPvrImage image;
    // Created after all files are added, so only messages from this load are counted.
    TDbgCapture log;
    EXPECT_FALSE(jxLoadPvrImage(c.name, "", true, 2048, image));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count(c.name), 1u);
    EXPECT_TRUE(image.mLevels.empty());
    EXPECT_TRUE(image.mSlowPixels.Empty());
  }
}

TEST_F(PvrFiles, OversizedNeedsSlowOrAutoslow) {
  // Only the width of 8 exceeds the limit of 4 passed below; the height of 2 fits.
  Add("wide.pvr", Pvr(8, 2, 19, Le16({0xF800, 0x07E0, 0x001F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
  TPvrImage image;
  {
    TDbgCapture log;
    EXPECT_FALSE(jxLoadPvrImage("wide.pvr", "", false, 4, image));
    EXPECT_TRUE(log.Contains("Textures (wide.pvr) larger than TTexture::GetMaxTextureSize() (4) must be declared as "
                             "'slow'"));
  }
  ASSERT_TRUE(jxLoadPvrImage("wide.pvr", "", true, 4, image));
  ASSERT_FALSE(image.mSlowPixels.Empty());
  EXPECT_EQ(image.mSlowPixels.Words()[0].mColor, 0xFFFF0000u);
  EXPECT_EQ(image.mSlowPixels.Words()[1].mColor, 0xFF00FF00u);
  EXPECT_EQ(image.mSlowPixels.Words()[2].mColor, 0xFF0000FFu);
  // With autoslow on, the same call that failed above succeeds and fills mSlowPixels although slow
  // is false. The checks up to the reset use EXPECT, because a failing ASSERT would return early
  // and leave the setting on.
  TPlatform::SetConfig("autoslow", "1");
  EXPECT_TRUE(jxLoadPvrImage("wide.pvr", "", false, 4, image));
  EXPECT_FALSE(image.mSlowPixels.Empty());
  TPlatform::SetConfig("autoslow", "0");
}

TEST_F(PvrFiles, AlphaCompanionSetsAlphaFromItsRed) {
  // Colour 18 with alpha 0x80; companion 17 whose red is full, 30 and 0.
  Add("col.pvr", Pvr(3, 1, 18, std::string("\x01\x02\x03\x80\x04\x05\x06\x80\x07\x08\x09\x80", 12), 0, -1, -1));
  // All three companion pixels have their own alpha bit clear, so the 255 expected for the first
  // can only come from red.
  Add("alp.pvr", Pvr(3, 1, 17, Le16({0xF800, 0xF000, 0x0000})));
  Add("alp2.pvr", Pvr(3, 2, 17, Le16({0xF800, 0xF000, 0x0000, 0, 0, 0})));
  TPvrImage image;
  ASSERT_TRUE(jxLoadPvrImage("col.pvr", "alp.pvr", false, 2048, image));
  const uint8_t* level = image.LevelData(0);
  EXPECT_EQ(level[3], 255);
  // Red 30 of 31 gives 0, not a scaled 247: only full red makes a pixel opaque.
  EXPECT_EQ(level[7], 0);
  EXPECT_EQ(level[11], 0);
  EXPECT_EQ(level[4], 4);  // colour untouched
  TDbgCapture log;
  // The companion is 3 x 2 against a 3 x 1 picture; the mismatch fails the whole load, and the
  // message names the companion.
  EXPECT_FALSE(jxLoadPvrImage("col.pvr", "alp2.pvr", false, 2048, image));
  EXPECT_EQ(log.Count("alp2.pvr"), 1u);
}

TEST_F(PvrFiles, PackedFilesLoad) {
  const std::string pvr = Pvr(2, 2, 18, std::string(16, '\x33') + std::string(4, '\x44'));
  Add("z.pvz", jxtestimg::Deflate(pvr, false));
  Add("g.pvz", jxtestimg::Deflate(pvr, true));
  Add("cut.pvz", jxtestimg::Deflate(pvr, true).substr(0, 20));
  // The entry wanted is the archive's own file name with .pvr, without the folder: tex/ui.pv7
  // yields ui.pvr even though it comes second. So none.pv7 fails for lack of none.pvr. solid.pv7
  // does contain solid.pvr, but as the second entry of an lzma1 archive it is refused, while the
  // stored archive of the same layout loads.
  Add("tex/ui.pv7", SevenZip({{"other.pvr", "xx"}, {"ui.pvr", pvr}}, "store"));
  Add("tex/none.pv7", SevenZip({{"ui.pvr", pvr}}, "store"));
  Add("tex/solid.pv7", SevenZip({{"other.pvr", "xx"}, {"solid.pvr", pvr}}, "lzma1"));
  for (const char* name : {"z.pvz", "g.pvz", "tex/ui.pv7"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GetPvrDataFromFile(name, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), pvr);
    TPvrImage image;
    ASSERT_TRUE(jxLoadPvrImage(name, "", false, 2048, image));
    EXPECT_EQ(image.mLevels.size(), 2u);
  }
  // Damaged, unsuitable and absent files must all end the same way: false, with the requested name
  // logged once.
  for (const char* name : {"cut.pvz", "tex/none.pv7", "tex/solid.pv7", "missing.pvz", "missing.pv7"}) {
    SCOPED_TRACE(name);
    TDbgCapture log;
    TPvrImage image;
    EXPECT_FALSE(jxLoadPvrImage(name, "", false, 2048, image));
    EXPECT_EQ(log.Count(name), 1u);
  }
}

TEST(PvrArchive, MemoryEntriesAndRefusals) {
  const std::string archive = SevenZip({{"a.pvr", "abc"}, {"b.pvr", ""}}, "lzma1");
  std::vector<uint8_t> out;
  ASSERT_TRUE(TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), archive.size(), "a.pvr", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
  // An entry of zero length counts as a failure, even though it exists in the archive.
  EXPECT_FALSE(TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), archive.size(), "b.pvr", out));
  EXPECT_FALSE(TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), archive.size(), "", out));
  EXPECT_FALSE(TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), 0, "a.pvr", out));
  EXPECT_FALSE(TLzmaDecoder::ExtractMemoryArchiveEntryToMemory(archive.data(), archive.size() / 2, "a.pvr", out));
  // The buffer held "abc" after the successful call, so this shows that a refused extraction does
  // not leave old bytes behind.
  EXPECT_TRUE(out.empty());
}
