// Paletted textures on Mesa: pictures and RIFF palettes written with libpng
// and by hand, loaded by name, recoloured, re-cut and written again after a
// loss; and the paletted PNG reader and RIFF reader on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/cv35/png_load.h"
#include "compat/cv40/paletted_texture.h"
#include "base/debug.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using namespace CV40;

// A RIFF palette of the given colours (0xRRGGBB); `claimed` entries in its
// chunk size when not -1.
std::string Riff(const std::vector<uint32_t>& colours, int claimed = -1) {
  // The result is 24 bytes plus 4 for each colour: "RIFF" and a size, the form and chunk names,
  // the chunk size, then one word holding version and count. Tests below rely on these offsets
  // when they cut or patch the string.
  std::string s = "RIFF";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  // A claimed count changes only the size and count fields; the colours written stay those of the
  // list. With 0x3FFFFFFF the sums wrap in 32 bits: count * 4 is 0xFFFFFFFC, so the chunk size 8 +
  // count * 4 becomes 4, and the shift below leaves 0xFFFF in the count field.
  const uint32_t count = claimed < 0 ? static_cast<uint32_t>(colours.size()) : static_cast<uint32_t>(claimed);
  put32(4 + 8 + 4 + 8 + count * 4);
  s += "PAL data";
  put32(8 + count * 4);
  // The version sits in the low half of the word and the count in the high half, so 2 colours give
  // 0x00020300.
  put32(0x0300u | (count << 16));
  for (uint32_t c : colours) {
    s.push_back(static_cast<char>(c >> 16));
    s.push_back(static_cast<char>(c >> 8));
    s.push_back(static_cast<char>(c));
    s.push_back(0);
  }
  return s;
}

// 4 x 2, indices 0 1 2 3 / 3 2 1 0, palette red, green, blue, white.
std::string Dress(const std::vector<uint8_t>& trns = {}, int depth = 8) {
  std::vector<uint8_t> rows;
  if (depth == 8) {
    rows = {0, 1, 2, 3, 3, 2, 1, 0};
  } else {  // 2 bits a pixel, one byte a row
    // 0x1B is 00 01 10 11 and 0xE4 is 11 10 01 00, with the leftmost pixel in the top bits, so
    // both depths describe the same picture.
    rows = {0x1B, 0xE4};
  }
  return jxtestimg::Png(4, 2, PNG_COLOR_TYPE_PALETTE, depth, rows,
                        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, trns);
}

class PalettedTexture : public TextureFilesTest {
 protected:
  void TearDown() override {
    TextureFilesTest::TearDown();
  }
  // The generated texture's pixels, row by row, as TColor32 words.
  std::vector<uint32_t> Pixels(TTexture& t) {
    std::vector<uint32_t> out;
    TColor32* px = nullptr;
    uint32_t pitch = 0;
    // A refused lock gives an empty list, which is why some tests assert the size before they rely
    // on the pixels.
    if (!t.Lock(&px, &pitch, TTexture::kLockReadOnly)) return out;
    for (uint32_t y = 0; y < t.GetHeight(); ++y)
      for (uint32_t x = 0; x < t.GetWidth(); ++x) out.push_back(px[y * pitch + x].mColor);
    t.Unlock();
    return out;
  }
};

using jxtest::kArgbRed;
using jxtest::kArgbGreen;
using jxtest::kArgbBlue;
using jxtest::kArgbWhite;

TEST_F(PalettedTexture, BothNameFormsLoadThePictureRecolouredByThePalette) {
  Add("dress.png", Dress());
  // Two entries replace only indices 0 and 1. Indices 2 and 3 keep the picture's own blue and
  // white, so the first row 0 1 2 3 reads blue, dark blue, blue, white.
  Add("blue.pal", Riff({0x0000FF, 0x000080}));
  auto a = TPalettedTexture::Get(str("dress.png?palette=blue.pal"));
  auto b = TPalettedTexture::Get(str("dress?palette=blue.pal"));
  ASSERT_EQ(a->GetWidth(), 4u);
  EXPECT_NE(a.get(), b.get()) << "paletted textures are not shared by name";
  const std::vector<uint32_t> expected = {kArgbBlue, 0xFF000080u, kArgbBlue, kArgbWhite, kArgbWhite, kArgbBlue, 0xFF000080u, kArgbBlue};
  EXPECT_EQ(Pixels(*a), expected);
  EXPECT_EQ(Pixels(*b), expected);
  EXPECT_EQ(a->GetSubtexture().mPictureName, str("dress.png"));
  EXPECT_EQ(a->GetSubtexture().mPaletteName, str("blue.pal"));
  EXPECT_FALSE(a->HasAlpha());
  EXPECT_TRUE(a->IsKindOf(TPalettedTexture::ClassId()));
  EXPECT_TRUE(a->IsKindOf(TTexture::ClassId()));
  EXPECT_TRUE(a->IsKindOf(TAsset::ClassId()));
  EXPECT_EQ(jxLivePalettedTextures().count(a.get()), 1u);
  // The address is kept only as a key for the lookup after the texture is gone; it must not be
  // dereferenced.
  TPalettedTexture* gone = a.get();
  a.reset();
  EXPECT_EQ(jxLivePalettedTextures().count(gone), 0u);

  // Without a palette file, or with one that is missing, the picture's own.
  Add("plain.png", Dress());
  auto own = TPalettedTexture::Get(str("plain.png?palette=nosuch.pal"));
  EXPECT_EQ(Pixels(*own), (std::vector<uint32_t>{kArgbRed, kArgbGreen, kArgbBlue, kArgbWhite, kArgbWhite, kArgbBlue, kArgbGreen, kArgbRed}));
}

TEST_F(PalettedTexture, TransparencyBelow255GivesAlphaFromTheOrdinaryTexture) {
  // A transparency table may be shorter than the palette: {16} covers only index 0, which puts
  // 0x10 in front of an unchanged red. A table holding nothing but 255 counts as no alpha, the
  // same as having no table.
  const struct {
    std::vector<uint8_t> trns;
    bool alpha;
    uint32_t first;
  } cases[] = {
      {{}, false, kArgbRed},
      {{255, 255, 255, 255}, false, kArgbRed},
      {{255, 255, 64, 255}, true, kArgbRed},
      {{16}, true, 0x10FF0000u},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "t" + std::to_string(n++) + ".png";
    Add(name, Dress(c.trns));
    auto t = TPalettedTexture::Get(str(name.c_str()));
    SCOPED_TRACE(name);
    EXPECT_EQ(t->HasAlpha(), c.alpha);
    const std::vector<uint32_t> px = Pixels(*t);
    ASSERT_EQ(px.size(), 8u);
    EXPECT_EQ(px[0], c.first);
    if (c.trns.size() > 2) {
      EXPECT_EQ(px[2] >> 24, c.trns[2]);
    }
  }
}

TEST_F(PalettedTexture, SwappingThePaletteAndGrabbingRecolours) {
  Add("dress.png", Dress());
  auto t = TPalettedTexture::Get(str("dress.png"));
  TColor32 grey[256];
  // Indices 1, 2 and 3 become red values 10, 20 and 30, or 0x0A, 0x14 and 0x1E. The cast wraps
  // from i = 26 on, which does not matter because the picture uses only indices 0 to 3.
  for (int i = 0; i < 256; ++i) grey[i] = TColor32(static_cast<uint8_t>(i * 10), 0, 0, 255);
  t->GetSubtexture().SetPalette(grey);
  t->GetSubtexture().GrabTexture(t->GetGeneratedTexture());
  EXPECT_EQ(Pixels(*t), (std::vector<uint32_t>{0xFF000000u, 0xFF0A0000u, 0xFF140000u, 0xFF1E0000u, 0xFF1E0000u,
                                                0xFF140000u, 0xFF0A0000u, 0xFF000000u}));
  // Drawn and read back from the screen.
  TRenderer* r = Renderer();
  ClearScreen(0, 0, 0, 1);
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  // Nearest filtering keeps neighbouring texels from mixing, so a screen pixel can be compared
  // with one exact palette entry.
  r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
  t->DrawSprite(TDrawSpec(TVec2(100, 100), 1, 1, 0x8));
  r->End2d();
  r->EndDraw(false);
  // Screen pixels read as red, green, blue, alpha, unlike the alpha-first words from Pixels. With
  // the sprite's corner at (100, 100), the pixel (103, 100) shows index 3 and (101, 101) shows
  // index 2 of the second row.
  EXPECT_EQ(Pixel(103, 100), 0x1E0000FFu);
  EXPECT_EQ(Pixel(101, 101), 0x140000FFu);
  // A null palette brings back the picture's own colours, so index 0 is red again.
  t->GetSubtexture().SetPalette(nullptr);
  t->GetSubtexture().GrabTexture(t->GetGeneratedTexture());
  EXPECT_EQ(Pixels(*t)[0], kArgbRed);
}

TEST_F(PalettedTexture, ALostTextureIsWrittenAgainByTheListener) {
  Add("dress.png", Dress());
  auto t = TPalettedTexture::Get(str("dress.png"));
  const std::vector<uint32_t> before = Pixels(*t);
  ASSERT_EQ(before.size(), 8u);
  t->GetGeneratedTexture()->Release();
  t->GetGeneratedTexture()->Restore();
  // The old pixels have to be gone before the listener runs, or finding them afterwards would not
  // show that the listener wrote them.
  t->Clear();
  EXPECT_NE(Pixels(*t), before);
  TPT_TextureListener listener;
  EXPECT_TRUE(listener.DoTask()) << "the listener stays";
  EXPECT_EQ(Pixels(*t), before);
}

TEST_F(PalettedTexture, FailuresLeaveABlankTextureWithOneLine) {
  TDbgCapture log;
  auto missing = TPalettedTexture::Get(str("missing.png"));
  EXPECT_EQ(missing->GetName(), str("BLANK"));
  EXPECT_EQ(missing->GetWidth(), 0u);
  EXPECT_EQ(missing->GetLoadState(), TAsset::kLoadFailed);
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  EXPECT_FALSE(missing->Lock(&px, &pitch, TTexture::kLockReadOnly));

  std::vector<uint8_t> rgb(4 * 2 * 3, 0x80);
  Add("rgb.png", jxtestimg::Png(4, 2, PNG_COLOR_TYPE_RGB, 8, rgb));
  // Clearing the log before each step makes a count of 1 belong to that step alone.
  log.Clear();
  auto rgbTexture = TPalettedTexture::Get(str("rgb.png?palette=x.pal"));
  EXPECT_EQ(rgbTexture->GetName(), str("BLANK"));
  EXPECT_EQ(log.Count("PICTURE [rgb.png][x.pal] wasn't paletted!"), 1u);

  // Alpha taken from a texture of another size than the picture.
  Add("dress.png", Dress());
  TPalettedSubtexture sub;
  // Taking alpha from a 3 x 3 texture fixes the size before any picture is loaded, so the 4 x 2
  // picture no longer matches and its load is refused.
  sub.GrabAlphaData(TTexture::Create(3, 3, true, TTexture::kTypePlain, str()));
  ASSERT_EQ(sub.mWidth, 3);
  log.Clear();
  EXPECT_FALSE(sub.LoadTexture(str("dress.png")));
  EXPECT_EQ(log.Count("its texture is 3 x 3 but the picture is 4 x 2"), 1u);
  EXPECT_EQ(sub.mPalette, nullptr);
  log.Clear();
  // Depends on the refused load above: the palette is still null, and this call has to log that
  // instead of reading through it.
  sub.GrabTextureSection(0, 0, 2, 2, TTexture::Create(4, 4, true, TTexture::kTypePlain, str()));
  EXPECT_EQ(log.Count("Tried to use a Paletted Texture with NULL PALETTE"), 1u);
}

TEST_F(PalettedTexture, SectionsAreCopiedWithinBothTextures) {
  Add("dress.png", Dress());
  TPalettedSubtexture sub;
  ASSERT_TRUE(sub.LoadTexture(str("dress.png")));
  auto target = TTexture::Create(2, 2, false, TTexture::kTypePlain, str());
  // The numbers are left, top, right and bottom, with right and bottom excluded: columns 1 and 2
  // of both rows, which hold indices 1 2 / 2 1.
  sub.GrabTextureSection(1, 0, 3, 2, target);
  EXPECT_EQ(Pixels(*target), (std::vector<uint32_t>{kArgbGreen, kArgbBlue, kArgbBlue, kArgbGreen}));
  sub.GrabTextureSection(0, 0, 4, 2, target);  // larger than the texture: nothing
  EXPECT_EQ(Pixels(*target), (std::vector<uint32_t>{kArgbGreen, kArgbBlue, kArgbBlue, kArgbGreen}));
  // Here a pixel lands on the same coordinates it came from. Clipping leaves (0, 0) to (2, 2),
  // which holds indices 0 1 / 3 2.
  sub.GrabTextureSectionInPlace(-5, -5, 50, 50, target);  // clipped to both
  EXPECT_EQ(Pixels(*target), (std::vector<uint32_t>{kArgbRed, kArgbGreen, kArgbWhite, kArgbBlue}));
}

TEST_F(PalettedTexture, RecutFoldsTheRightColumnsIntoALowerBand) {
  TPalettedSubtexture sub;
  sub.mWidth = 500;
  sub.mHeight = 100;
  sub.mIndices.reset(new uint8_t[500 * 100]);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 500; ++x) sub.mIndices[y * 500 + x] = static_cast<uint8_t>((x * 7 + y) % 251);
  // Columns 300 to 499 move to rows 100 to 199, starting at x = 0. For example, the pixel at (310,
  // 5) ends up at (10, 105).
  sub.RecutToWidth(300, 200, 300);
  ASSERT_EQ(sub.mWidth, 300);
  ASSERT_EQ(sub.mHeight, 200);
  int wrong = 0;
  for (int r = 0; r < 100; ++r) {
    for (int x = 0; x < 300; ++x) wrong += sub.mIndices[r * 300 + x] != (x * 7 + r) % 251;
    for (int x = 0; x < 200; ++x) wrong += sub.mIndices[(100 + r) * 300 + x] != ((300 + x) * 7 + r) % 251;
    // The moved band is 200 wide in a picture of 300, so its last 100 columns have no source and
    // must hold index 0.
    for (int x = 200; x < 300; ++x) wrong += sub.mIndices[(100 + r) * 300 + x] != 0;
  }
  EXPECT_EQ(wrong, 0);
  TPalettedSubtexture empty;
  empty.RecutToWidth(10, 10, 5);
  EXPECT_EQ(empty.mWidth, 0) << "nothing happens without indices";
}

TEST_F(PalettedTexture, TheReaderKeepsIndicesAndWritesOnlyThePicturesEntries) {
  Add("two.png", Dress({}, 2));
  std::vector<uint32_t> big;
  for (uint32_t i = 0; i < 256; ++i) big.push_back(0x010101u * i);
  Add("big.pal", Riff(big));
  TImagePixels pixels;
  int32_t w = 0, h = 0;
  bool alpha = true;
  std::unique_ptr<TColor32[]> palette;
  ASSERT_TRUE(CV35::EzPngLoadImage(str("two.png"), pixels, w, h, alpha, str("big.pal"), &palette, true));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_FALSE(alpha);
  ASSERT_EQ(pixels.mBytesPerPixel, 1u);
  EXPECT_EQ(std::vector<uint8_t>(pixels.Bytes(), pixels.Bytes() + 8), (std::vector<uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
  ASSERT_TRUE(palette);
  EXPECT_EQ(palette[3].mColor, 0xFF030303u);
  // The palette file offers 256 colours but the picture's palette has 4, so the entries from 4 on
  // stay zero.
  for (int i = 4; i < 256; ++i) EXPECT_EQ(palette[i].mColor, 0u) << "entry " << i;

  // Without keeping indices the replaced palette colours the pixels.
  ASSERT_TRUE(CV35::EzPngLoadImage(str("two.png"), pixels, w, h, alpha, str("big.pal"), &palette, false));
  ASSERT_EQ(pixels.mBytesPerPixel, 4u);
  EXPECT_EQ(pixels.Words()[2].mColor, 0xFF020202u);

  // A picture cut short ends the load with false.
  const std::string whole = Dress();
  // The closing IEND chunk of a PNG takes 12 bytes, so a cut of 20 also reaches into the chunk
  // before it.
  Add("cut.png", whole.substr(0, whole.size() - 20));
  TDbgCapture log;
  EXPECT_FALSE(CV35::EzPngLoadImage(str("cut.png"), pixels, w, h, alpha, str(), &palette, true));
  // The buffer still held the picture from the load before, so finding it empty shows that a
  // failed load clears it.
  EXPECT_TRUE(pixels.Empty());
  EXPECT_EQ(log.Count("cut.png"), 1u);
}

TEST(RiffPalette, CountsAreCheckedAgainstTheBytes) {
  // A palette of 300 colours is accepted but capped at 256 entries. The cut at 20 bytes ends just
  // before the version and count word. A refused palette leaves the output empty and gives a
  // reason.
  const struct {
    std::string bytes;
    bool ok;
    size_t entries;
  } cases[] = {
      {Riff({0x102030, 0x405060}), true, 2},
      {Riff({0x102030}, 2), false, 0},           // claims more than it holds
      {Riff({0x102030}, 0x3FFFFFFF), false, 0},  // a huge count
      {Riff({}).substr(0, 20), false, 0},        // header cut short
      {"RIFX" + Riff({0x102030}).substr(4), false, 0},
      {Riff(std::vector<uint32_t>(300, 0x111111)), true, 256},
  };
  std::string tiny = Riff({});
  tiny[16] = 4;  // a chunk smaller than its own header
  for (const auto& c : cases) {
    std::vector<TColor32> out;
    str why;
    EXPECT_EQ(CV35::ReadRiffPalette(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), out, &why),
              c.ok);
    EXPECT_EQ(out.size(), c.entries);
    EXPECT_EQ(why.empty(), c.ok);
  }
  std::vector<TColor32> out;
  EXPECT_FALSE(CV35::ReadRiffPalette(reinterpret_cast<const uint8_t*>(tiny.data()), tiny.size(), out, nullptr));
  // 24 bytes of header and 4 of colour make 28. The temporary string lives until the end of the
  // full expression, so the pointer stays valid during the call. The file's fourth colour byte is
  // 0, yet the entry comes out opaque.
  ASSERT_TRUE(CV35::ReadRiffPalette(reinterpret_cast<const uint8_t*>(Riff({0x102030}).data()), 28, out, nullptr));
  EXPECT_EQ(out[0].mColor, 0xFF102030u);
}

}  // namespace
