#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/image/image.h"
#include "core/services.h"
#include "support/image_encoders.h"
#include "support/fs_fixture.h"

using namespace CV52;
namespace img = jxtestimg;

namespace {

class ImageDecode : public TFsFixture {
 protected:
  void Add(const std::string& name, const std::string& bytes) {
    Put("assets/" + name, bytes);
    TFile::ScanForResources();
  }
};

uint32_t Word(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return TColor32(r, g, b, a).mColor; }

std::vector<uint32_t> Words(const TImagePixels& p) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < p.mWidth * p.mHeight; ++i) out.push_back(p.Words()[i].mColor);
  return out;
}

// Each channel within `tolerance` (lossy formats).
::testing::AssertionResult Near(uint32_t got, uint32_t want, int tolerance) {
  for (int s = 0; s < 32; s += 8) {
    const int d = static_cast<int>((got >> s) & 0xFF) - static_cast<int>((want >> s) & 0xFF);
    if (std::abs(d) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "got 0x" << got << " want 0x" << want;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(ImageDecode, PngVariantsDecodeToBgraWords) {
  struct Case {
    const char* name;
    std::string file;
    bool alpha;
    std::vector<uint32_t> want;
  };
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const std::vector<Case> cases = {
      {"rgba", img::Png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {10, 20, 30, 40, 50, 60, 70, 255}), true,
       {Word(10, 20, 30, 40), Word(50, 60, 70, 255)}},
      {"rgb", img::Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 200, 100, 0}), false,
       {Word(10, 20, 30, 255), Word(200, 100, 0, 255)}},
      {"grey", img::Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 250}), false, {Word(7, 7, 7, 255), Word(250, 250, 250, 255)}},
      {"grey4", img::Png(2, 1, PNG_COLOR_TYPE_GRAY, 4, {0xF3}), false, {Word(255, 255, 255, 255), Word(51, 51, 51, 255)}},
      {"palette", img::Png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, palette, {128, 255}), true,
       {Word(255, 0, 0, 128), Word(0, 255, 0, 255), Word(0, 0, 255, 255)}},
      {"rgb16", img::Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x80}), true,
       {Word(0x12, 0xAB, 0xFF, 0x80)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Add(std::string(c.name) + ".png", c.file);
    TImagePixels p;
    ASSERT_TRUE(EzPngLoadImage((std::string(c.name) + ".png").c_str(), p));
    EXPECT_EQ(p.mHasAlpha, c.alpha);
    EXPECT_EQ(p.mWidth, c.want.size());
    EXPECT_EQ(p.mHeight, 1u);
    EXPECT_EQ(Words(p), c.want);
  }
}

TEST_F(ImageDecode, PngSaveRoundTrips) {
  const std::vector<uint32_t> src = {Word(1, 2, 3, 4), Word(250, 128, 0, 255), 0, 0,  // 2 pixels + 2 padding words
                                     Word(9, 8, 7, 6), Word(0, 0, 0, 0), 0, 0};
  ASSERT_TRUE(EzPngSaveImage("user:out.png", 1.0f, 2, 2, 16, reinterpret_cast<const unsigned char*>(src.data())));
  TImagePixels p;
  ASSERT_TRUE(EzPngLoadImage("user:out.png", p));
  EXPECT_EQ(Words(p), (std::vector<uint32_t>{src[0], src[1], src[4], src[5]}));
}

TEST_F(ImageDecode, JpegColourAndGreyDecode) {
  // 16 x 16 in four flat 8 x 8 quadrants, so compression keeps them flat.
  const uint8_t colours[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {128, 128, 128}};
  std::vector<uint8_t> rgb, grey;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int q = (y / 8) * 2 + x / 8;
      rgb.insert(rgb.end(), colours[q], colours[q] + 3);
      grey.push_back(static_cast<uint8_t>(40 + 60 * q));
    }
  Add("c.jpg", img::Jpeg(16, 16, 3, rgb));
  Add("g.jpg", img::Jpeg(16, 16, 1, grey));
  TImagePixels p;
  ASSERT_TRUE(EzJpegLoadImage("c.jpg", p));
  ASSERT_EQ(p.mWidth, 16u);
  ASSERT_EQ(p.mHeight, 16u);
  for (int q = 0; q < 4; ++q) {
    const int x = (q % 2) * 8 + 3, y = (q / 2) * 8 + 3;
    EXPECT_TRUE(Near(p.Words()[y * 16 + x].mColor, Word(colours[q][0], colours[q][1], colours[q][2], 255), 4)) << q;
  }
  ASSERT_TRUE(EzJpegLoadImage("g.jpg", p));
  for (int q = 0; q < 4; ++q) {
    const uint32_t w = p.Words()[((q / 2) * 8 + 4) * 16 + (q % 2) * 8 + 4].mColor;
    const uint8_t v = static_cast<uint8_t>(40 + 60 * q);
    EXPECT_TRUE(Near(w, Word(v, v, v, 255), 2)) << q;
    EXPECT_EQ(TColor32(w).Red(), TColor32(w).Blue());  // grey stays grey
  }
}

// Content has JPEGs that end early: they decode with what they hold (the
// rest grey) and the library's warning in the log, once, naming the file.
TEST_F(ImageDecode, JpegCutShortDecodesWithThePrematureEndWarning) {
  // 64 x 64: the top 16 rows dark red, the rest white, large enough that a
  // cut in the middle of the scan leaves the top rows whole.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t v = static_cast<uint8_t>((x * 37 + y * 11) & 0xFF);
      if (y < 16)
        rgb.insert(rgb.end(), {150, 20, 20});
      else
        rgb.insert(rgb.end(), {v, static_cast<uint8_t>(255 - v), v});
    }
  const std::string jpg = img::Jpeg(64, 64, 3, rgb, 90);
  const size_t sos = jpg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const size_t scanData = sos + 2 + ((static_cast<uint8_t>(jpg[sos + 2]) << 8) | static_cast<uint8_t>(jpg[sos + 3]));
  ASSERT_LT(scanData + 600, jpg.size());
  struct Case {
    std::string name;
    size_t keep;
  };
  // Cut after a few bytes of the scan, in the middle of it, and two bytes
  // short (the end marker gone).
  for (const Case& c : {Case{"few.jpg", scanData + 40}, Case{"half.jpg", (scanData + jpg.size()) / 2},
                        Case{"noend.jpg", jpg.size() - 2}}) {
    SCOPED_TRACE(c.name);
    Add(c.name, jpg.substr(0, c.keep));
    TImagePixels p;
    TDbgCapture log;
    ASSERT_TRUE(EzJpegLoadImage(c.name.c_str(), p));
    EXPECT_EQ(p.mWidth, 64u);
    EXPECT_EQ(p.mHeight, 64u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count("Premature end of JPEG file"), 1u);
    EXPECT_EQ(log.Count(c.name), 1u);
    // The first block row arrived in every cut.
    EXPECT_TRUE(Near(p.Words()[3 * 64 + 3].mColor, Word(150, 20, 20, 255), 8));
    if (c.keep == jpg.size() - 2) {
      // Only the end marker is missing: the whole picture is there.
      TImagePixels whole;
      Add("whole.jpg", jpg);
      TDbgCapture quiet;
      ASSERT_TRUE(EzJpegLoadImage("whole.jpg", whole));
      EXPECT_TRUE(quiet.Lines().empty());
      EXPECT_EQ(Words(p), Words(whole));
    } else {
      // What never arrived is grey, not the picture's white and green.
      const TColor32 last = p.Words()[63 * 64 + 63];
      EXPECT_NEAR(last.Red(), last.Green(), 8);
    }
  }
}

TEST_F(ImageDecode, JpegSaveRoundTrips) {
  std::vector<uint32_t> src(8 * 8, Word(20, 140, 220, 255));
  ASSERT_TRUE(EzJpegSaveImage("user:out.jpg", 0.95f, 8, 8, 32, reinterpret_cast<const unsigned char*>(src.data())));
  TImagePixels p;
  ASSERT_TRUE(EzJpegLoadImage("user:out.jpg", p));
  for (uint32_t w : Words(p)) ASSERT_TRUE(Near(w, src[0], 4));
}

TEST_F(ImageDecode, WebpLossyAndLosslessPadAndZeroTheRest) {
  // (alpha 0 is avoided: the lossless encoder may change the colour under it)
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 1,   //
                                     10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120,  //
                                     1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Add("a.webp", img::Webp(3, 3, true, true, rgba));
  TImagePixels p;
  ASSERT_TRUE(EzWebpLoadImage("a.webp", true, 2048, p));
  EXPECT_TRUE(p.mHasAlpha);
  EXPECT_FALSE(p.mSlow);
  EXPECT_EQ(p.mWidth, 3u);
  EXPECT_EQ(p.mStorageWidth, 4u);
  EXPECT_EQ(p.mStorageHeight, 4u);
  ASSERT_EQ(p.mBytesPerPixel, 4u);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) {
        const uint8_t got = p.Bytes()[(y * 4 + x) * 4 + c];
        const uint8_t want = (x < 3 && y < 3) ? rgba[(y * 3 + x) * 4 + c] : 0;
        ASSERT_EQ(got, want) << x << "," << y << "," << c;
      }

  std::vector<uint8_t> rgb(16 * 16 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
  Add("b.webp", img::Webp(16, 16, false, false, rgb));
  ASSERT_TRUE(EzWebpLoadImage("b.webp", false, 2048, p));
  EXPECT_FALSE(p.mHasAlpha);
  ASSERT_EQ(p.mBytesPerPixel, 3u);
  EXPECT_EQ(p.mStorageWidth, 16u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_NEAR(p.Bytes()[i * 3], 200, 6);
    ASSERT_NEAR(p.Bytes()[i * 3 + 1], 100, 6);
    ASSERT_NEAR(p.Bytes()[i * 3 + 2], 50, 6);
  }

  // One pixel pads to 2 x 2.
  Add("one.webp", img::Webp(1, 1, false, true, {9, 8, 7}));
  ASSERT_TRUE(EzWebpLoadImage("one.webp", true, 2048, p));
  EXPECT_EQ(p.mStorageWidth, 2u);
  EXPECT_EQ(p.mStorageHeight, 2u);
}

TEST_F(ImageDecode, WebpBeyondTheTextureLimitComesBackSlowAsWords) {
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 1};
  Add("wide.webp", img::Webp(3, 1, true, true, rgba));
  TImagePixels p;
  ASSERT_TRUE(EzWebpLoadImage("wide.webp", true, 2, p));
  EXPECT_TRUE(p.mSlow);
  EXPECT_EQ(p.mStorageWidth, 3u);  // unpadded
  EXPECT_EQ(p.mStorageHeight, 1u);
  EXPECT_EQ(Words(p), (std::vector<uint32_t>{Word(255, 0, 0, 255), Word(0, 255, 0, 128), Word(0, 0, 255, 1)}));
}

TEST_F(ImageDecode, Jp2EightAndTwelveBitAndGrey) {
  const std::vector<int> r = {0, 255, 17, 100}, g = {1, 2, 3, 4}, b = {250, 128, 64, 32}, a = {255, 0, 77, 200};
  Add("c8.jp2", img::Jp2(2, 2, 8, {r, g, b, a}));
  TImagePixels p;
  ASSERT_TRUE(EzJp2LoadImage("c8.jp2", p));
  EXPECT_TRUE(p.mHasAlpha);
  std::vector<uint32_t> want;
  for (int i = 0; i < 4; ++i) want.push_back(Word(r[i], g[i], b[i], a[i]));
  EXPECT_EQ(Words(p), want);
  // A fifth component is not decoded; the first four make the picture.
  Add("c5.jp2", img::Jp2(2, 2, 8, {r, g, b, a, {9, 9, 9, 9}}));
  ASSERT_TRUE(EzJp2LoadImage("c5.jp2", p));
  EXPECT_EQ(Words(p), want);

  // 12-bit samples keep their top 8 bits instead of going black.
  const std::vector<int> r12 = {4095, 0x800, 0x123, 16}, g12 = {0, 4095, 0xABC, 32}, b12 = {2048, 1024, 512, 0};
  Add("c12.jp2", img::Jp2(2, 2, 12, {r12, g12, b12}));
  ASSERT_TRUE(EzJp2LoadImage("c12.jp2", p));
  EXPECT_FALSE(p.mHasAlpha);
  want.clear();
  for (int i = 0; i < 4; ++i) want.push_back(Word(r12[i] >> 4, g12[i] >> 4, b12[i] >> 4, 255));
  EXPECT_EQ(Words(p), want);

  Add("g.jp2", img::Jp2(2, 1, 8, {{5, 250}}));
  ASSERT_TRUE(EzJp2LoadImage("g.jp2", p));
  EXPECT_EQ(Words(p), (std::vector<uint32_t>{Word(5, 5, 5, 255), Word(250, 250, 250, 255)}));
}

TEST_F(ImageDecode, EmptyTruncatedAndForeignFilesFailWithOneLine) {
  std::vector<uint8_t> rgb(32 * 32 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
  std::vector<int> plane(32 * 32);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<int>(i % 251);
  const std::string png = img::Png(32, 32, PNG_COLOR_TYPE_RGB, 8, rgb);
  const std::string jpg = img::Jpeg(32, 32, 3, rgb);
  const std::string webp = img::Webp(32, 32, false, false, rgb);
  const std::string jp2 = img::Jp2(32, 32, 8, {plane, plane, plane});
  using Loader = bool (*)(const char*);
  struct Case {
    const char* ext;
    std::string cut;
    Loader load;
  };
  // A JPEG cut inside its scan shows what arrived (ImageDecode.
  // JpegCutShort...); one that ends with its scan header holds no picture.
  const size_t sos = jpg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const size_t scanData = sos + 2 + ((static_cast<uint8_t>(jpg[sos + 2]) << 8) | static_cast<uint8_t>(jpg[sos + 3]));
  const std::vector<Case> cases = {
      {"png", png.substr(0, png.size() / 2),
       [](const char* n) { TImagePixels p; return EzPngLoadImage(n, p) || !p.Empty(); }},
      {"jpg", jpg.substr(0, scanData), [](const char* n) { TImagePixels p; return EzJpegLoadImage(n, p) || !p.Empty(); }},
      {"webp", webp.substr(0, webp.size() / 2),
       [](const char* n) { TImagePixels p; return EzWebpLoadImage(n, true, 2048, p) || !p.Empty(); }},
      {"jp2", jp2.substr(0, jp2.size() / 2),
       [](const char* n) { TImagePixels p; return EzJp2LoadImage(n, p) || !p.Empty(); }},
  };
  for (const Case& c : cases) {
    const std::string e = c.ext;
    Add("empty." + e, "");
    Add("cut." + e, c.cut);
    Add("junk." + e, std::string(200, 'x'));
    for (const std::string& name : {"empty." + e, "cut." + e, "junk." + e, "missing." + e}) {
      SCOPED_TRACE(name);
      TDbgCapture log;
      EXPECT_FALSE(c.load(name.c_str()));
      EXPECT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Count(name), 1u);
    }
  }
}

TEST_F(ImageDecode, HeadersClaimingHugeSizesAreRefusedBeforeAllocation) {
  // PNG headers with no data behind them: each side beyond any limit, an
  // area beyond the pixel cap with sides a GPU takes, and a row beyond the
  // row cap. Each refusal is one line naming the file, with its reason.
  const auto hugePng = [](uint32_t width, uint32_t height) {
    std::string png = img::Png(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
    for (int i = 0; i < 4; ++i) {
      png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
      png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
  };
  Add("huge.png", hugePng(20000, 20000));
  Add("area.png", hugePng(16384, 8192));
  Add("row.png", hugePng(1u << 24, 1));
  // A JPEG whose frame header says 30000 x 30000.
  std::string jpg = img::Jpeg(8, 8, 1, std::vector<uint8_t>(64, 9));
  const size_t sof = jpg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpg[sof + 5] = 0x75, jpg[sof + 6] = 0x30, jpg[sof + 7] = 0x75, jpg[sof + 8] = 0x30;
  Add("huge.jpg", jpg);
  // A JPEG 2000 codestream whose size header says 6000 x 6000 in three
  // components (one tile): within the pixel cap, but the decoder's samples
  // would not be.
  const std::string jp2 = img::Jp2(4, 4, 8, {std::vector<int>(16, 1), std::vector<int>(16, 2), std::vector<int>(16, 3)});
  const size_t soc = jp2.find("\xFF\x4F\xFF\x51");
  ASSERT_NE(soc, std::string::npos);
  std::string j2k = jp2.substr(soc);
  for (size_t at : {8, 12, 24, 28})  // width, height, tile width, tile height
    for (int i = 0; i < 4; ++i) j2k[at + i] = static_cast<char>(6000u >> (24 - 8 * i));
  Add("samples.jp2", j2k);
  for (const char* name : {"huge.png", "area.png", "row.png", "huge.jpg", "samples.jp2"}) {
    SCOPED_TRACE(name);
    TImagePixels p;
    TDbgCapture log;
    const std::string n = name;
    EXPECT_FALSE(n.ends_with(".png")   ? EzPngLoadImage(name, p)
                 : n.ends_with(".jpg") ? EzJpegLoadImage(name, p)
                                       : EzJp2LoadImage(name, p));
    EXPECT_TRUE(p.Empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count(name), 1u);
    EXPECT_TRUE(log.Contains("size") || log.Contains("samples")) << log.Lines()[0];
    EXPECT_FALSE(log.Lines()[0].ends_with(": ")) << "a line without its reason";
  }
}

// ---------------------------------------------------------------------------
// Decompression and masks.

TEST(ImageZip, ZlibAndGzipInflateTruncatedAndOversizedFail) {
  std::string text(20000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31 % 253);
  for (bool gzip : {false, true}) {
    const std::string packed = img::Deflate(text, gzip);
    const auto* src = reinterpret_cast<const uint8_t*>(packed.data());
    std::vector<uint8_t> out;
    str why;
    ASSERT_TRUE(DecompressZip(src, packed.size(), 1 << 20, out, &why)) << gzip;
    EXPECT_EQ(std::string(out.begin(), out.end()), text);
    {
      TDbgCapture log;
      EXPECT_FALSE(DecompressZip(src, packed.size() - 10, 1 << 20, out, &why));
      EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Z_DATA_ERROR", "ERROR: Uncompress error -3"}));
    }
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(std::string(why.get_utf8()).find("early") != std::string::npos) << why.get_utf8();
    EXPECT_FALSE(DecompressZip(src, packed.size(), 19999, out, &why));
    EXPECT_TRUE(std::string(why.get_utf8()).find("exceeds") != std::string::npos) << why.get_utf8();
    ASSERT_TRUE(DecompressZip(src, packed.size(), 20000, out, &why));
  }
  std::vector<uint8_t> out;
  const uint8_t junk[] = {1, 2, 3, 4, 5};
  TDbgCapture log;
  EXPECT_FALSE(DecompressZip(junk, sizeof junk, 100, out));
  EXPECT_EQ(log.Count("ZLIB Error -3"), 1u);
  EXPECT_EQ(log.Count("ERROR: Uncompress error -3"), 1u);
  EXPECT_FALSE(DecompressZip(junk, 0, 100, out));
}

TEST_F(ImageDecode, PackedMasksSetAlpha) {
  struct Case {
    const char* name;
    std::string raw;
    bool gzip;
    uint32_t width, height;
    std::vector<uint8_t> alpha;
  };
  const std::vector<Case> cases = {
      // 4 bits: 0xF0 gives 255 then 0; rows start on a byte; a trailing byte is ignored.
      {"four", std::string("\x04\xF0\x1F\x80", 4), false, 3, 1, {255, 0, 17}},
      {"rows", std::string("\x04\xF0\x20\x00\x30", 5), true, 3, 2, {255, 0, 34, 0, 0, 51}},
      {"one", std::string("\x01\xA5\x80", 3), false, 9, 1, {255, 0, 255, 0, 0, 255, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Add(std::string(c.name) + ".mask.pal", img::Deflate(c.raw, c.gzip));
    std::vector<TColor32> px(c.width * c.height, TColor32(1, 2, 3, 99));
    ASSERT_TRUE(EzPalMergeImage(str((std::string(c.name) + ".mask.pal").c_str()), px.data(), c.width, c.height));
    for (size_t i = 0; i < px.size(); ++i) {
      EXPECT_EQ(px[i].Alpha(), c.alpha[i]) << i;
      EXPECT_EQ(px[i].mColor & 0xFFFFFF, TColor32(1, 2, 3, 0).mColor) << i;
    }
  }
}

// The stream's own lines come first (no file name), then one naming the file.
TEST_F(ImageDecode, BadPackedMasksFailWithOneLineNamingTheFile) {
  Add("short.mask.pal", img::Deflate(std::string("\x04\xF0", 2), false));        // 3 x 2 needs 4 bytes
  Add("bits.mask.pal", img::Deflate(std::string("\x02\xF0\xF0\xF0\xF0", 5), false));
  Add("bomb.mask.pal", img::Deflate(std::string(1 << 20, '\x01'), false));
  Add("cut.mask.pal", img::Deflate(std::string("\x04\xF0\x20\x00\x30", 5), false).substr(0, 6));
  Add("empty.mask.pal", "");
  for (const char* name : {"short.mask.pal", "bits.mask.pal", "bomb.mask.pal", "cut.mask.pal", "empty.mask.pal",
                           "missing.mask.pal"}) {
    SCOPED_TRACE(name);
    std::vector<TColor32> px(6);
    TDbgCapture log;
    EXPECT_FALSE(EzPalMergeImage(name, px.data(), 3, 2));
    EXPECT_EQ(log.Count(name), 1u);
    EXPECT_EQ(log.Lines().back().find(name) != std::string::npos, true);
  }
}

TEST_F(ImageDecode, PngMaskGivesItsRedAsAlpha) {
  Add("m.mask.png", img::Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {200, 1, 2, 7, 255, 255}));
  std::vector<TColor32> px = {TColor32(10, 20, 30, 255), TColor32(40, 50, 60, 255)};
  ASSERT_TRUE(EzPngMergeMask("m.mask.png", px.data(), 2, 1));
  EXPECT_EQ(px[0].mColor, Word(10, 20, 30, 200));
  EXPECT_EQ(px[1].mColor, Word(40, 50, 60, 7));
  TDbgCapture log;
  EXPECT_FALSE(EzPngMergeMask("m.mask.png", px.data(), 3, 1));
  EXPECT_EQ(log.Count("m.mask.png"), 1u);
}

namespace {

// A lossless WebP of one colour: each of its five prefix codes holds a
// single symbol, so the pixels take no bits and the file stays a few dozen
// bytes whatever size it declares (the 85-byte, 45-megapixel kind).
std::string OneColourWebp(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  std::string stream(1, '\x2F');
  uint32_t pending = 0;
  int count = 0;
  const auto put = [&](uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      pending |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        stream.push_back(static_cast<char>(pending));
        pending = 0;
        count = 0;
      }
    }
  };
  put(width - 1, 14);
  put(height - 1, 14);
  put(0, 1);  // no alpha
  put(0, 3);  // version 0
  put(0, 1);  // no transform
  put(0, 1);  // no colour cache
  put(0, 1);  // one set of prefix codes for the whole picture
  for (const uint8_t v : {g, r, b, uint8_t{255}}) {
    put(1, 1);  // a simple code
    put(0, 1);  // of one symbol
    put(1, 1);  // of 8 bits
    put(v, 8);
  }
  put(1, 1);  // distance: a simple code of one 1-bit symbol, 0
  put(0, 1);
  put(0, 1);
  put(0, 1);
  if (count) stream.push_back(static_cast<char>(pending));
  if (stream.size() % 2) stream.push_back('\0');
  const auto le32 = [](uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
  };
  return "RIFF" + le32(static_cast<uint32_t>(12 + stream.size())) + "WEBP" + "VP8L" +
         le32(static_cast<uint32_t>(stream.size())) + stream;
}

class WritableFolderPictures : public ImageDecode {
 protected:
  void SetUp() override {
    // The setting's warnings are once a value; a fresh context forgets.
    TEngineServices::Reset();
    ImageDecode::SetUp();
  }
  void TearDown() override {
    TConfig::mConfigMap.erase(str(kUserImageMaxPixelsKey));
    ImageDecode::TearDown();
  }
};

}  // namespace

TEST_F(WritableFolderPictures, AFewBytesDeclaringFortyFiveMegapixelsAreRefusedAtOnceFromEveryWritablePlace) {
  const std::string big = OneColourWebp(6700, 6700, 1, 2, 3);
  ASSERT_LT(big.size(), 85u);
  // Under the engine's own cap, above the smaller one.
  ASSERT_LT(uint64_t{6700} * 6700, kMaxImagePixels);
  ASSERT_GT(uint64_t{6700} * 6700, kDefaultUserImageMaxPixels);
  Put("assets/big.webp", big);
  Put("home/user/big.webp", big);
  Put("home/cache/big.webp", big);
  // A download unpacked into the cache and laid over the bundle's names,
  // and an archive that came the same way.
  Put("home/cache/promo/banner.webp", big);
  Put("home/common/pack.jxp", Archive({{"packed.webp", big}}));
  TFile::ScanForResources();
  TFile::ScanFolderForResources(str((mRoot + "/home/cache/promo").c_str()), str("."));
  for (const char* name : {"user:big.webp", "cache:big.webp", "banner.webp", "packed.webp"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(TFile::Exists(str(name)));
    TDbgCapture log;
    TImagePixels p;
    EXPECT_FALSE(EzWebpLoadImage(name, false, 8192, p));
    EXPECT_TRUE(p.Empty());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("Image ") + name +
                                                    " from a writable folder has 6700 x 6700 pixels, more than the "
                                                    "16777216 that \"userimagemaxpixels\" allows"});
  }
  // The bundle's copy is not refused for its size: it goes on to be decoded
  // (asked of the check alone, so the test does not decode 45 megapixels).
  TDbgCapture log;
  EXPECT_TRUE(jxCheckImageSize("big.webp", 6700, 6700));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WritableFolderPictures, TheSettingMovesTheCapForEveryFormatAndTheBundleKeepsItsOwn) {
  // 40 x 30 = 1200 pixels against a cap of 1000: the same machinery as the
  // default cap, on pictures small enough to decode in full.
  TConfig::Set(str(kUserImageMaxPixelsKey), str("1000"));
  std::vector<uint8_t> rgb(40 * 30 * 3, 90);
  std::vector<uint8_t> grey(40 * 30, 90);
  const struct {
    const char* file;
    std::string bytes;
    bool (*load)(const char*, TImagePixels&);
  } cases[] = {
      {"p.webp", OneColourWebp(40, 30, 90, 90, 90),
       // Beyond the texture limit, so the pixels come back as words.
       [](const char* n, TImagePixels& p) { return EzWebpLoadImage(n, false, 16, p); }},
      {"p.png", img::Png(40, 30, PNG_COLOR_TYPE_RGB, 8, rgb), &EzPngLoadImage},
      {"p.jpg", img::Jpeg(40, 30, 3, rgb), &EzJpegLoadImage},
      {"p.jp2", img::Jp2(40, 30, 8, {std::vector<int>(grey.begin(), grey.end())}), &EzJp2LoadImage},
  };
  for (const auto& c : cases) {
    Put(std::string("assets/") + c.file, c.bytes);
    Put(std::string("home/cache/") + c.file, c.bytes);
  }
  TFile::ScanForResources();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    {
      TDbgCapture log;
      TImagePixels p;
      ASSERT_TRUE(c.load(c.file, p));
      EXPECT_EQ(p.mWidth, 40u);
      EXPECT_EQ(p.mHeight, 30u);
      EXPECT_TRUE(Near(p.Words()[40 * 30 - 1].mColor, Word(90, 90, 90, 255), 4));
      EXPECT_TRUE(log.Lines().empty());
    }
    const std::string cached = std::string("cache:") + c.file;
    TDbgCapture log;
    TImagePixels p;
    EXPECT_FALSE(c.load(cached.c_str(), p));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Image " + cached +
                                                    " from a writable folder has 40 x 30 pixels, more than the 1000 "
                                                    "that \"userimagemaxpixels\" allows"});
  }
  // At the cap exactly the picture is taken.
  TConfig::Set(str(kUserImageMaxPixelsKey), str("1200"));
  TImagePixels p;
  EXPECT_TRUE(EzWebpLoadImage("cache:p.webp", false, 8192, p));
}

TEST_F(WritableFolderPictures, AnUnusableSettingFallsBackToTheDefaultWithOneLineAValue) {
  for (const char* value : {"lots", "0", "-5", "68000000", "99999999999999", ""}) {
    SCOPED_TRACE(value);
    TConfig::Set(str(kUserImageMaxPixelsKey), str(value));
    for (int time = 0; time < 2; ++time) {
      TDbgCapture log;
      EXPECT_EQ(jxUserImageMaxPixels(), kDefaultUserImageMaxPixels);
      const bool says = time == 0 && *value;
      EXPECT_EQ(log.Lines().size(), says ? 1u : 0u);
      if (says) {
        EXPECT_EQ(log.Count("\"userimagemaxpixels\" = \"" + std::string(value) + "\""), 1u);
      }
    }
  }
  TConfig::Set(str(kUserImageMaxPixelsKey), str("67108864"));
  EXPECT_EQ(jxUserImageMaxPixels(), kMaxImagePixels);
}
