// Textures over Mesa's OpenGL ES 1.1: storage formats, conversions read back
// through locks, fills, locks, quads of TDrawSpec records, drawing through
// the renderer, proxies and copies between every kind of storage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/platform.h"
#include "core/render/rawmemorycache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/texture/proxytexture.h"
#include "core/texture/surfacetexture.h"
#include "support/gl_test_support.h"

namespace {

using namespace CV52;
using jxtest::GlTest;

// 0xAARRGGBB words of a whole texture image, read through a lock.
std::vector<uint32_t> ReadImage(const std::shared_ptr<TSurfaceTexture>& t) {
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  std::vector<uint32_t> out;
  // A lock that fails gives back an empty vector, so a caller that checks the size first reports
  // the failure instead of reading past the end.
  if (!t->Lock(&px, &pitch, TTexture::kLockReadOnly)) return out;
  // Rows in the locked memory are pitch words apart, but the answer is packed to the picture's own
  // width. Callers index it as y * width + x, even where the storage is padded, as for a 6 x 5
  // picture in 8 x 8 storage.
  for (uint32_t y = 0; y < t->GetHeight(); ++y)
    for (uint32_t x = 0; x < t->GetWidth(); ++x) out.push_back(px[y * pitch + x].mColor);
  t->Unlock();
  return out;
}

// The words go in through FillSurface and not through a lock, so the lock under test has no part
// in preparing the picture. The storage format comes from the configured default, so a 16-bit
// default may reduce the colour. Answers null when the texture can't be made.
std::shared_ptr<TSurfaceTexture> Filled(uint32_t w, uint32_t h, uint32_t colour, bool alpha = true,
                                        TTexture::ETextureTypes type = TTexture::kTypePlain) {
  auto t = TSurfaceTexture::Create(w, h, alpha, type, true, true, str());
  if (!t) return t;
  std::vector<TColor32> px(static_cast<size_t>(w) * h, TColor32(colour));
  t->GetTextureData()->FillSurface(w, h, px.data());
  return t;
}

// Each pixel's word is its own index plus an opaque alpha, so any pixel read
// from the wrong place shows.
std::shared_ptr<TSurfaceTexture> Numbered(uint32_t w, uint32_t h, bool slow) {
  auto t = TSurfaceTexture::Create(w, h, true, slow ? TTexture::kTypeSlow : TTexture::kTypePlain, true, true, str());
  std::vector<TColor32> px(static_cast<size_t>(w) * h);
  // Pixel 1 becomes 0xFF010305 and pixel 41, the last of a 6 x 7 picture, 0xFF297BCD. The
  // multiplier is odd, so after the mask to 24 bits no two indices below 2^24 share a word.
  for (uint32_t i = 0; i < px.size(); ++i) px[i] = TColor32(0xFF000000u | (i * 0x010305u & 0xFFFFFFu));
  t->GetTextureData()->FillSurface(w, h, px.data());
  return t;
}

// The default pixel format and the size limit are shared by the whole process and tests here
// change them. TearDown puts both back, as otherwise a later test would get, say, 565 storage or a
// slow block it didn't ask for.
class TextureTest : public GlTest {
 protected:
  void TearDown() override {
    TPlatform::SetConfig(str(TPlatform::kDefaultPixelFormat), str("8888"));
    TTexture::mMaxTextureSize = -1;
    GlTest::TearDown();
  }
};

// One row holds what goes in (name, configured default, alpha, picture size) and then what the
// storage must report.
struct StorageCase {
  const char* loadName;
  const char* defaultFormat;
  bool alpha;
  uint32_t w, h;
  GLenum format, type;
  // What GetPixelFormat must answer: in this table 0 goes with 4444, 1 with 5551, 2 with 8 bits
  // per channel, with or without alpha, and 3 with 565.
  int32_t code;
  // The storage size: each side is rounded up to a power of two and is at least 4, so 300 x 200
  // takes 512 x 256, 5 x 5 takes 8 x 8 and 1 x 1 takes 4 x 4.
  uint32_t sw, sh;
};

TEST_F(TextureTest, StorageFormatAndSizeFollowTheNameAndTheConfiguration) {
  // A format word in the name wins over the configured default, so 565 holds even for a texture
  // with alpha. The word a565 changes nothing for a texture with alpha: both its rows end in the
  // default format. A default that names no format, as in the row with "DefaultPixelFormat", gives
  // 8888.
  const StorageCase cases[] = {
      {"bg?slow,565", "8888", true, 300, 200, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3, 512, 256},
      {"bg?a565", "4444", true, 16, 16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 16, 16},
      {"bg?a565", "8888", true, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, 2, 16, 16},
      {"x?8888", "4444", false, 16, 16, GL_RGB, GL_UNSIGNED_BYTE, 2, 16, 16},
      {"x?4444", "8888", false, 16, 16, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0, 16, 16},  // no RGB 4444 in ES
      {"x?5551", "8888", false, 16, 16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 1, 16, 16},
      {"x?5551", "8888", true, 16, 16, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 1, 16, 16},
      {"x", "565", true, 1, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 3, 4, 4},
      {"x", "DefaultPixelFormat", true, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE, 2, 8, 8},
      {"x", "8888", true, 64, 100, GL_RGBA, GL_UNSIGNED_BYTE, 2, 64, 128},
  };
  for (const StorageCase& c : cases) {
    SCOPED_TRACE(c.loadName);
    // Set before CreateTexture, which chooses the storage. Each row also gets a fresh
    // TGLESTextureData, so nothing carries over from the row before.
    TPlatform::SetConfig(str(TPlatform::kDefaultPixelFormat), str(c.defaultFormat));
    TGLESTextureData d;
    d.mLoadName = str(c.loadName);
    d.Set(TTextureData::kAlpha, c.alpha);
    ASSERT_TRUE(d.CreateTexture(c.w, c.h, false));
    EXPECT_EQ(d.GetGlFormat(), c.format);
    EXPECT_EQ(d.GetGlType(), c.type);
    EXPECT_EQ(d.GetPixelFormat(), c.code);
    EXPECT_EQ(d.mStorageWidth, c.sw);
    EXPECT_EQ(d.mStorageHeight, c.sh);
    // mWidth stays the picture's width while mStorageWidth is the padded one; mixing them up would
    // draw the padding.
    EXPECT_EQ(d.mWidth, c.w);
    // The word slow in the first row's name does not by itself make this record slow.
    EXPECT_FALSE(d.IsSlow());
    EXPECT_NE(d.GetGlTexture(), 0u);
  }
}

TEST_F(TextureTest, AboveTheGpuLimitStorageIsAnExactSlowBlock) {
  // A width of 4000 is over this limit, so the storage becomes a block in memory of exactly 4000 x
  // 10, not rounded up to 4096 x 16, and no GL name is made. TearDown restores the limit.
  TTexture::mMaxTextureSize = 2048;
  TGLESTextureData d;
  ASSERT_TRUE(d.CreateTexture(4000, 10, false));
  EXPECT_TRUE(d.IsSlow());
  EXPECT_EQ(d.mStorageWidth, 4000u);
  EXPECT_EQ(d.mStorageHeight, 10u);
  EXPECT_EQ(d.GetGlTexture(), 0u);
  EXPECT_NE(d.GetSlowPixels(), nullptr);
}

struct ColourCase {
  const char* format;
  bool alpha;
  uint32_t in;
  uint32_t out;  // as a lock reads it back
};

// Each colour is stored through FillSurface and read back through a lock, so both conversions are
// checked together. The 4444 rows use channels with two equal hex digits, because those survive
// four bits: 0x88 is kept as 8 and comes back as 0x88. In 5551 an alpha of 0x7F has its top bit
// clear and comes back as 0.
TEST_F(TextureTest, AColourReadsBackThroughEveryStorageFormat) {
  const ColourCase cases[] = {
      {"8888", true, 0x80FF00FFu, 0x80FF00FFu},
      {"8888", false, 0x80FF00FFu, 0xFFFF00FFu},
      {"565", false, 0xFF00FF00u, 0xFF00FF00u},
      {"565", true, 0x00FF0000u, 0xFFFF0000u},  // 565 keeps no alpha
      {"5551", true, 0xFF00FF00u, 0xFF00FF00u},
      {"5551", true, 0x7FFF00FFu, 0x00FF00FFu},  // alpha 0x7F has a clear top bit
      {"5551", false, 0x00FFFFFFu, 0xFFFFFFFFu},  // without alpha: stored opaque
      {"4444", true, 0x8800FF00u, 0x8800FF00u},
      {"4444", true, 0xFF112233u, 0xFF112233u},
      {"4444", false, 0x000000FFu, 0xFF0000FFu},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.alpha ? " alpha" : " opaque"));
    TPlatform::SetConfig(str(TPlatform::kDefaultPixelFormat), str(c.format));
    // Made after the configuration is set, since the texture takes its storage format from it at
    // creation.
    auto t = Filled(4, 4, c.in, c.alpha);
    ASSERT_TRUE(t);
    const std::vector<uint32_t> px = ReadImage(t);
    // Checked first, because the loop below would pass without testing anything on the empty
    // vector of a failed lock.
    ASSERT_EQ(px.size(), 16u);
    for (uint32_t v : px) EXPECT_EQ(v, c.out) << std::hex << v;
  }
}

TEST_F(TextureTest, LockModesReadAndWriteBackAsAsked) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow" : "gpu");
    auto t = Filled(8, 8, 0xFFFF0000u, true, slow ? TTexture::kTypeSlow : TTexture::kTypePlain);
    ASSERT_TRUE(t);
    TColor32* px = nullptr;
    uint32_t pitch = 0;
    ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadWrite));
    EXPECT_EQ(pitch, 8u);
    EXPECT_EQ(px[0].mColor, 0xFFFF0000u);  // the same word order on both paths
    // The refused lock gets the same px and pitch, and the write below still goes through px. A
    // refusal must therefore leave both variables and the first lock as they were.
    EXPECT_FALSE(t->Lock(&px, &pitch, TTexture::kLockReadWrite));  // already locked
    // With a pitch of 8, word 9 is the pixel at (1, 1). The picture is also 8 wide, so the same
    // index finds it in ReadImage.
    px[9] = TColor32(0x800000FFu);
    t->Unlock();
    EXPECT_EQ(ReadImage(t)[9], 0x800000FFu);

    // That writes under a read-only lock are dropped is asked of the GPU storage only; the slow
    // pass makes no such claim.
    if (!slow) {
      ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadOnly));
      px[0] = TColor32(0xFF00FF00u);
      t->Unlock();
      EXPECT_EQ(ReadImage(t)[0], 0xFFFF0000u) << "a read-only lock writes nothing back";
    }

    // All 64 words are written, so the result doesn't depend on what a write-only lock hands out
    // at the start.
    ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockWriteOnly));
    for (uint32_t i = 0; i < 64; ++i) px[i] = TColor32(0xFF00FF00u);
    t->Unlock();
    for (uint32_t v : ReadImage(t)) EXPECT_EQ(v, 0xFF00FF00u);
  }
}

TEST_F(TextureTest, UnlockOfATextureWithoutAlphaMakesEveryPixelOpaque) {
  auto t = Filled(4, 4, 0xFF102030u, false);
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadWrite));
  // The word is written with alpha 0. The unlock must raise only the alpha byte to 0xFF and leave
  // the colour 0x405060 alone.
  px[5] = TColor32(0x00405060u);
  t->Unlock();
  EXPECT_EQ(ReadImage(t)[5], 0xFF405060u);
}

// A texture written again and again through write-only locks (a text cache
// redrawn each frame) is sent to GL only where it holds or held something:
// what it shows must still be exactly the last write, blank elsewhere,
// whatever reached the storage in between by other ways, in every storage
// format a texture with alpha can have.
TEST_F(TextureTest, WriteOnlyLocksShowExactlyTheLastWriteWhateverCameBefore) {
  // The renderer has to exist before the steps run: those that draw into the texture take it from
  // TRenderer::Peek and fail on null.
  Renderer();
  constexpr uint32_t kSide = 64;
  const struct {
    const char* format;
    // Chosen to lose nothing in its format, so the comparison can be exact: 0x88442211 has equal
    // digits in every channel for 4444, and opaque pure green fits both 5551 and 565.
    uint32_t written;  // exact in the format
    uint32_t blank;    // how a blank word reads back
  } formats[] = {
      {"8888", 0x80402010u, 0u},
      {"4444", 0x88442211u, 0u},
      {"5551", 0xFF00FF00u, 0u},
      {"565", 0xFF00FF00u, 0xFF000000u},  // no alpha kept: blank reads as black
  };
  // Four formats, each with and without clearing at creation, make eight runs. Each run takes one
  // texture through all the steps.
  std::vector<std::pair<size_t, bool>> runs;  // a format, and whether the texture is cleared when made
  for (size_t f = 0; f < std::size(formats); ++f)
    for (bool clearAtCreation : {true, false}) runs.emplace_back(f, clearAtCreation);
  for (const auto& [formatIndex, clearAtCreation] : runs) {
    const auto& format = formats[formatIndex];
    SCOPED_TRACE(std::string(format.format) + (clearAtCreation ? ", cleared at creation" : ", not cleared at creation"));
    TPlatform::SetConfig(str(TPlatform::kDefaultPixelFormat), str(format.format));
    // Without clearing, nothing is promised about the new storage, so the first step also shows
    // that a small write blanks the rest of it.
    auto t = TSurfaceTexture::Create(kSide, kSide, true, TTexture::kTypePlain, true, clearAtCreation, str());
    ASSERT_TRUE(t);
    // Another texture's lock leaves its words behind in memory a later lock
    // may reuse.
    auto other = Filled(kSide * 2, kSide, 0xFF123456u);
    // Both helpers hold more words than the 64 x 64 texture (8192 and 16384 against 4096), so what
    // their locks leave in reused memory can cover the whole of a later lock.
    auto opaque = Filled(kSide * 4, kSide, 0xFF654321u, false);
    // The steps run in order on the same texture, so each one starts from the picture the previous
    // one left. The box moves between steps, so an old spot or a fill that isn't erased shows up
    // as a pixel that should be blank.
    const struct {
      const char* what;
      std::function<void()> before;  // what reaches the storage before the lock
      int x, y, w, h;                // the box the lock writes (w 0: nothing)
    } steps[] = {
        {"a first spot", [] {}, 5, 5, 2, 2},
        {"the spot moved far", [] {}, 40, 50, 3, 1},
        {"nothing written", [] {}, 0, 0, 0, 0},
        {"a spot in a corner", [] {}, 63, 63, 1, 1},
        {"after a fill through GL", [&] { t->GetTextureData()->FillRect(0, 0, 64, 64, TColor(1, 0, 0, 1)); }, 10, 10,
         4, 4},
        {"after pixels uploaded whole",
         [&] {
           // FillSurface changes the storage without a lock, so whatever the locks know about
           // where the texture holds something is no longer enough: the whole picture is green
           // now.
           std::vector<TColor32> px(kSide * kSide, TColor32(0xFF00FF00u));
           t->GetTextureData()->FillSurface(kSide, kSide, px.data());
         },
         20, 30, 5, 2},
        {"after another texture was locked and written",
         [&] {
           TColor32* px = nullptr;
           uint32_t pitch = 0;
           // An ASSERT inside one of these lambdas leaves only the lambda. The failure is
           // recorded, but the step goes on to its own lock and comparison.
           ASSERT_TRUE(other->Lock(&px, &pitch, TTexture::kLockReadWrite));
           px[3] = TColor32(0xFFABCDEFu);
           other->Unlock();
         },
         0, 0, 64, 1},
        {"after another texture was only read",
         [&] {
           TColor32* px = nullptr;
           uint32_t pitch = 0;
           ASSERT_TRUE(other->Lock(&px, &pitch, TTexture::kLockReadOnly));
           other->Unlock();
         },
         8, 9, 3, 3},
        {"after an opaque texture was written",
         [&] {
           // The unlock of a texture without alpha makes its pixels opaque, so memory used by this
           // lock may be left with 0xFF000000 words where nothing was written. The next write-only
           // lock must still hand out 0.
           TColor32* px = nullptr;
           uint32_t pitch = 0;
           ASSERT_TRUE(opaque->Lock(&px, &pitch, TTexture::kLockWriteOnly));
           px[0] = TColor32(0xFF010203u);
           opaque->Unlock();
         },
         9, 8, 2, 1},
        {"after being drawn into as a render target",
         [&] {
           TRenderer* renderer = TRenderer::Peek();
           ASSERT_TRUE(renderer && renderer->BeginRenderTarget(t));
           renderer->FillRect(TURect(0, 0, 63, 63), TColor(0, 0, 1, 1), nullptr);
           renderer->EndRenderTarget();
         },
         1, 60, 2, 2},
        {"after another texture was copied into it",
         [&] {
           // The 8 x 8 source lands on x 40 to 47 and y 8 to 15, well away from the box at (2, 2),
           // so the next write has to blank it.
           auto source = Filled(8, 8, 0xFF0000FFu);
           ASSERT_TRUE(source);
           source->CopyPixels(40, 8, nullptr, t);
         },
         2, 2, 1, 1},
        {"after a lock that read it wrote elsewhere",
         [&] {
           // A read-write lock starts from the present picture and adds one pixel at (50, 5), so
           // both the old spot and the new one must be gone after the next write.
           TColor32* px = nullptr;
           uint32_t pitch = 0;
           ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockReadWrite));
           px[5 * pitch + 50] = TColor32(0xFFFFFFFFu);
           t->Unlock();
         },
         3, 3, 1, 1},
        {"after a lock whose pixels could not be sent",
         [&] {
           // The conversion buffer held elsewhere: the unlock's upload is
           // refused (and logged), GL keeps what it had.
           const std::shared_ptr<TRawMemoryCache> scratch = TRawMemoryCache::GetInstance();
           TDbgCapture refused;
           ASSERT_TRUE(scratch->LockCache(4));
           TColor32* px = nullptr;
           uint32_t pitch = 0;
           // The result is kept and asserted only after UnlockCache. An ASSERT here would leave
           // the lambda with the cache still locked, and later conversions would be refused too.
           const bool locked = t->Lock(&px, &pitch, TTexture::kLockWriteOnly);
           if (locked) {
             // This pixel at (30, 40) never reaches GL, which still shows the previous step's
             // picture. The next write must blank what GL really holds, not only what this lock
             // wrote.
             px[40 * pitch + 30] = TColor32(0xFFFFFFFFu);
             t->Unlock();
           }
           scratch->UnlockCache();
           ASSERT_TRUE(locked);
           EXPECT_TRUE(refused.Contains("already locked")) << "the refused upload is logged";
         },
         4, 4, 1, 1},
        {"after being drawn into after a lock inside its render-target pass",
         [&] {
           TRenderer* renderer = TRenderer::Peek();
           ASSERT_TRUE(renderer && renderer->BeginRenderTarget(t));
           TColor32* px = nullptr;
           uint32_t pitch = 0;
           // As above, the result is asserted only at the end, so that a failed lock still lets
           // EndRenderTarget close the pass.
           const bool locked = t->Lock(&px, &pitch, TTexture::kLockWriteOnly);
           if (locked) {
             px[7 * pitch + 7] = TColor32(0xFFFFFFFFu);
             t->Unlock();
           }
           // Drawn after the unlock but in the same pass, so the storage now holds more than the
           // lock's single pixel at (7, 7). The next write has to erase both.
           renderer->FillRect(TURect(20, 20, 63, 63), TColor(0, 0, 1, 1), nullptr);
           renderer->EndRenderTarget();
           ASSERT_TRUE(locked);
         },
         5, 5, 1, 1},
        {"after its storage was lost and made again",
         [&] {
           TGLESTextureData* data = t->GetTextureData();
           // The new storage has nothing to do with the old picture, so anything remembered about
           // which part of the old one was blank no longer holds.
           data->ReleaseGlTexture();
           ASSERT_TRUE(data->CreateTexture(kSide, kSide, false));
         },
         6, 6, 2, 2},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      step.before();
      TColor32* px = nullptr;
      uint32_t pitch = 0;
      ASSERT_TRUE(t->Lock(&px, &pitch, TTexture::kLockWriteOnly));
      // Row and column are worked out from one counter, and the row is stepped by pitch. All 4096
      // words are checked before the write, so leftovers from another texture's lock are caught
      // here and not only in the final picture.
      for (uint32_t i = 0; i < kSide * kSide; ++i)
        ASSERT_EQ(px[(i / kSide) * pitch + i % kSide].mColor, 0u) << "a write-only lock hands out blank words";
      // A box of width and height 0 skips both loops: the lock is opened and closed untouched, and
      // the whole picture must then be blank.
      for (int y = step.y; y < step.y + step.h; ++y)
        for (int x = step.x; x < step.x + step.w; ++x) px[y * pitch + x] = TColor32(format.written);
      t->Unlock();
      const std::vector<uint32_t> image = ReadImage(t);
      ASSERT_EQ(image.size(), size_t{kSide} * kSide);
      for (int y = 0; y < int(kSide); ++y)
        for (int x = 0; x < int(kSide); ++x) {
          const bool in = x >= step.x && x < step.x + step.w && y >= step.y && y < step.y + step.h;
          // ASSERT stops at the first wrong pixel, which keeps a failure from printing up to 4096
          // lines. In 565 a blank pixel reads as opaque black, since the format has no alpha to
          // keep.
          ASSERT_EQ(image[y * kSide + x], in ? format.written : format.blank) << std::hex << x << "," << y;
        }
    }
  }
}

TEST_F(TextureTest, LockWithoutPointersFailsWithOneLine) {
  TDbgCapture log;
  TGLESTextureData d;
  ASSERT_TRUE(d.CreateTexture(4, 4, true));
  uint32_t pitch = 0;
  EXPECT_FALSE(d.Lock(nullptr, &pitch, TTexture::kLockReadOnly));
  EXPECT_EQ(log.Count("ERROR: Called Lock() with NULL data or pitch."), 1u);
  // The capture started before CreateTexture, so this also requires that making the texture logs
  // nothing.
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(TextureTest, AFillIsClippedToTheTexture) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow" : "gpu");
    auto t = Filled(100, 100, 0xFF000000u, true, slow ? TTexture::kTypeSlow : TTexture::kTypePlain);
    // The last two arguments are the right and bottom edges, not a size: red must reach x and y 9,
    // where a 10 x 10 rectangle starting at -5 would stop at 4. The 12 x 12 check below looks two
    // pixels past the edge.
    t->GetTextureData()->FillRect(-5, -5, 10, 10, TColor(1, 0, 0, 1));
    const std::vector<uint32_t> px = ReadImage(t);
    for (uint32_t y = 0; y < 12; ++y)
      for (uint32_t x = 0; x < 12; ++x)
        EXPECT_EQ(px[y * 100 + x], x < 10 && y < 10 ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
  }
}

TEST_F(TextureTest, ARenderTargetIsFilledAndClearedOverItsOwnSizeNotTheDisplays) {
  Renderer();
  auto t = Filled(600, 40, 0xFF0000FFu, true, TTexture::kTypeRenderTarget);  // wider than the 320-pixel display
  ASSERT_TRUE(t);
  // Runs from x 300 up to but not including 600. Pixel 599 must be green although it lies beyond
  // the display's width, and pixel 299 must still be blue.
  t->GetTextureData()->FillRect(300, 0, 600, 40, TColor(0, 1, 0, 1));
  std::vector<uint32_t> px = ReadImage(t);
  EXPECT_EQ(px[10 * 600 + 599], 0xFF00FF00u);
  EXPECT_EQ(px[10 * 600 + 299], 0xFF0000FFu);
  t->Clear();
  for (uint32_t v : ReadImage(t)) ASSERT_EQ(v, 0u);
}

// A texture of fixed size whose quads are inspected.
class TQuadTexture : public TNullTexture {
 public:
  // Half of 100 x 50 gives the corners at 50 and 25 in the table below, and the texture
  // coordinates are divided by the full size.
  uint32_t GetWidth() override { return 100; }
  uint32_t GetHeight() override { return 50; }
};

struct QuadCase {
  const char* what;
  uint32_t flags;
  TRect source;
  TVec2 centre;
  // The value given to TTexture::mLegacyFlip for this row.
  bool legacy;
  // The corners in order round the quad, starting from the picture's top left. Mirroring and
  // turning move the corners and leave uv0 and uv1 as they are.
  TVec2 c0, c1, c2, c3;
  TVec2 uv0, uv1;
};

TEST(TextureQuad, RenderVertsFollowTheFlags) {
  // For the source rectangle {10, 20, 50, 30} the quad is 40 x 10, so the corners lie at 20 and 5
  // from the middle, and the coordinates run from 10/100 and 20/50 to 50/100 and 30/50. With the
  // rotated flag the same piece stands 10 wide and 40 high. Mirroring x with a centre of (0, 0)
  // turns the span 0 to 100 into 0 to -100, because the mirror lies at the origin.
  const QuadCase cases[] = {
      {"whole, centred", 0, {}, {}, false, {-50, -25}, {50, -25}, {50, 25}, {-50, 25}, {0, 0}, {1, 1}},
      {"source rect", 0x4, {10, 20, 50, 30}, {}, false, {-20, -5}, {20, -5}, {20, 5}, {-20, 5}, {0.1f, 0.4f}, {0.5f, 0.6f}},
      {"source rect rotated", 0x4 | 0x20, {10, 20, 50, 30}, {}, false, {5, -20}, {5, 20}, {-5, 20}, {-5, -20}, {0.1f, 0.4f}, {0.5f, 0.6f}},
      {"rotated without source keeps the size", 0x20, {}, {}, false, {50, -25}, {50, 25}, {-50, 25}, {-50, -25}, {0, 0}, {1, 1}},
      {"mirror x about the origin", 0x1, {}, {}, false, {50, -25}, {-50, -25}, {-50, 25}, {50, 25}, {0, 0}, {1, 1}},
      {"mirror x from the centre", 0x1 | 0x8, {}, {0, 0}, false, {0, 0}, {-100, 0}, {-100, 50}, {0, 50}, {0, 0}, {1, 1}},
      {"mirror x inside the quad", 0x1 | 0x10, {}, {}, false, {50, -25}, {-50, -25}, {-50, 25}, {50, 25}, {0, 0}, {1, 1}},
      {"mirror y inside the quad (legacy)", 0x2, {}, {}, true, {-50, 25}, {50, 25}, {50, -25}, {-50, -25}, {0, 0}, {1, 1}},
      {"mirror y about the origin", 0x2, {}, {}, false, {-50, 25}, {50, 25}, {50, -25}, {-50, -25}, {0, 0}, {1, 1}},
      {"centre", 0x8, {}, {10, 5}, false, {-10, -5}, {90, -5}, {90, 45}, {-10, 45}, {0, 0}, {1, 1}},
  };
  TQuadTexture t;
  for (const QuadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A static shared by all textures, set for each row and put back to false after the loop. The
    // checks inside are EXPECTs, which don't return early, so the reset is reached even when a row
    // fails.
    TTexture::mLegacyFlip = c.legacy;
    TDrawSpec spec(TVec2(0, 0), 1.0f, 1.0f, c.flags);
    spec.mSourceRect = c.source;
    spec.mCenter = c.centre;
    TVec2 corners[4], uv[2];
    t.GetRenderVerts(spec, corners, uv);
    const TVec2 want[4] = {c.c0, c.c1, c.c2, c.c3};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(corners[i].x, want[i].x) << i;
      EXPECT_FLOAT_EQ(corners[i].y, want[i].y) << i;
    }
    EXPECT_FLOAT_EQ(uv[0].x, c.uv0.x);
    EXPECT_FLOAT_EQ(uv[0].y, c.uv0.y);
    EXPECT_FLOAT_EQ(uv[1].x, c.uv1.x);
    EXPECT_FLOAT_EQ(uv[1].y, c.uv1.y);
  }
  TTexture::mLegacyFlip = false;
}

TEST(TextureQuad, PositionScaleAndRotationTransformTheCorners) {
  TQuadTexture t;
  TDrawSpec spec(TVec2(200, 100), 1.0f, 2.0f, 0x8);
  TVec2 corners[4];
  t.GetRenderVerts(spec, corners, nullptr);
  // With 0x8 and the default centre the quad runs from (0, 0) to (100, 50). Scaled by 2 and moved
  // by (200, 100), its third corner lands on (400, 200).
  EXPECT_FLOAT_EQ(corners[2].x, 400);
  EXPECT_FLOAT_EQ(corners[2].y, 200);
}

// A 2 x 2 texture of four colours drawn 10 times enlarged with nearest
// filtering: top-left red, top-right green, bottom-left blue, bottom-right
// white.
class SpriteTest : public TextureTest {
 protected:
  std::shared_ptr<TSurfaceTexture> Quads() {
    auto t = TSurfaceTexture::Create(2, 2, true, TTexture::kTypePlain, true, true, str());
    const TColor32 px[4] = {TColor32(0xFFFF0000u), TColor32(0xFF00FF00u), TColor32(0xFF0000FFu),
                            TColor32(0xFFFFFFFFu)};
    t->GetTextureData()->FillSurface(2, 2, px);
    // The fixture keeps a reference too, so the texture doesn't go away with the test's own
    // pointer.
    mTextures.push_back(t);
    return t;
  }
  // Draws and answers the colours at the centres of the four 10 x 10 cells
  // of the quad (100, 100) .. (120, 120).
  std::vector<uint32_t> Draw(const std::shared_ptr<TSurfaceTexture>& t, TDrawSpec spec) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    EXPECT_TRUE(r->BeginDraw());
    EXPECT_TRUE(r->Begin2d());
    // Pixel 105 has its centre 0.55 texels into the picture, a little past the texel's middle, so
    // linear filtering would mix in the neighbour and the exact comparisons would fail.
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    t->DrawSprite(spec);
    r->End2d();
    r->EndDraw(false);
    return {Pixel(105, 105), Pixel(115, 105), Pixel(105, 115), Pixel(115, 115)};
  }
};

// These are in the 0xRRGGBBAA order that Pixel answers, while the words of a texture are
// 0xAARRGGBB. The same 0xFF0000FF is red here and opaque blue in a texture.
constexpr uint32_t R = 0xFF0000FFu, G = 0x00FF00FFu, B = 0x0000FFFFu, W = 0xFFFFFFFFu;

TEST_F(SpriteTest, NearestFilteringPutsEachTexelOnItsPixels) {
  auto t = Quads();
  // Placed by its top-left corner at (100, 100) with 0x8, or by its middle at (110, 110) without
  // it, the 20 x 20 quad covers the same pixels, so both calls expect the same colours.
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(100, 100), 1, 10, 0x8)), (std::vector<uint32_t>{R, G, B, W}));
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(110, 110), 1, 10, 0)), (std::vector<uint32_t>{R, G, B, W}));
}

// A sprite's own blend mode holds for its draw only: added onto a blue
// background here, then the effect has its mode back for the next sprite.
TEST_F(SpriteTest, ASpriteDrawnIntoARenderTargetLocksAndDrawsTheRightWayUp) {
  // The 2 x 2 quads scaled to 20 x 20 fill a 20 x 20 target: red top-left,
  // green top-right, blue bottom-left, white bottom-right.
  TRenderer* r = Renderer();
  auto t = Quads();
  auto target = TSurfaceTexture::Create(20, 20, true, TTexture::kTypeRenderTarget, true, true, str());
  mTextures.push_back(target);
  // The 2d pass lies wholly inside the render-target pass: it is begun after the target is set and
  // ended before the target is left.
  ASSERT_TRUE(r->BeginRenderTarget(target));
  ASSERT_TRUE(r->Begin2d());
  r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
  t->DrawSprite(TDrawSpec(TVec2(10, 10), 1, 10, 0));
  r->End2d();
  r->EndRenderTarget();
  // A fill into the same target lands on the rows it names.
  target->GetTextureData()->FillRect(0, 0, 20, 2, TColor(0, 0, 0, 1));

  const std::vector<uint32_t> px = ReadImage(target);
  ASSERT_EQ(px.size(), 400u);
  // The fill covers rows 0 and 1, so row 1 is black and row 2 still red. Were the rows upside
  // down, the fill would appear in rows 18 and 19 and the cell at (15, 19) would be black. The
  // words are in a lock's order, 0xAARRGGBB.
  const struct {
    uint32_t x, y, word;
  } cells[] = {{5, 5, 0xFFFF0000u}, {15, 5, 0xFF00FF00u}, {5, 15, 0xFF0000FFu}, {15, 15, 0xFFFFFFFFu},
               {5, 1, 0xFF000000u}, {15, 0, 0xFF000000u}, {5, 2, 0xFFFF0000u}, {15, 19, 0xFFFFFFFFu}};
  for (const auto& c : cells) EXPECT_EQ(px[c.y * 20 + c.x], c.word) << c.x << "," << c.y;
  // Drawn as a sprite, the target shows as it was drawn (below the fill).
  EXPECT_EQ(Draw(target, TDrawSpec(TVec2(110, 110), 1, 1, 0)), (std::vector<uint32_t>{R, G, B, W}));
  // Drawing on the screen again takes the screen's rows.
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(110, 110), 1, 10, 0)), (std::vector<uint32_t>{R, G, B, W}));
}

TEST_F(SpriteTest, ASpritesBlendModeHoldsForItsDrawOnly) {
  auto t = Quads();
  TRenderer* r = Renderer();
  ClearScreen(0, 0, 0.5f, 1);
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  const std::shared_ptr<T2dEffect>& effect = r->GetDefault2dEffect();
  effect->mFiltering = TBasicEffect::kFilterNearest;
  TDrawSpec added(TVec2(100, 100), 1, 10, 0x8);
  added.mBlendMode = TEffect::kBlendAdd;
  t->DrawSprite(added);
  // The effect has its mode back as soon as DrawSprite returns, not only at End2d.
  EXPECT_EQ(effect->mBlendMode, TEffect::kBlendAlpha);
  t->DrawSprite(TDrawSpec(TVec2(200, 100), 1, 10, 0x8));
  r->End2d();
  r->EndDraw(false);
  // The background's blue of 0.5 is 0x80, and adding red 0xFF gives 0xFF0080. The alpha byte is
  // masked out, as only the colours matter here.
  EXPECT_EQ(Pixel(105, 105) & 0xFFFFFF00u, 0xFF008000u) << "red added onto the blue";
  EXPECT_EQ(Pixel(115, 115) & 0xFFFFFF00u, 0xFFFFFF00u);
  EXPECT_EQ(Pixel(205, 105), R) << "the next sprite blends with the effect's own mode";
}

TEST_F(SpriteTest, MirroredAndRotatedVariantsLandWhereExpected) {
  auto t = Quads();
  // Mirroring x swaps the columns, so red, green / blue, white reads green, red / white, blue.
  // With 0x10 added the result is the same, because the quad is centred on its position and the
  // two mirror lines coincide.
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(110, 110), 1, 10, 0x1)), (std::vector<uint32_t>{G, R, W, B}));
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(110, 110), 1, 10, 0x2)), (std::vector<uint32_t>{B, W, R, G}));
  EXPECT_EQ(Draw(t, TDrawSpec(TVec2(110, 110), 1, 10, 0x1 | 0x10)), (std::vector<uint32_t>{G, R, W, B}));
  TDrawSpec turned(TVec2(110, 110), 1, 10, 0);
  turned.mMatrix.Rotate(static_cast<float>(M_PI / 2));
  // A quarter turn clockwise on screen (y down): the left column goes to the top.
  EXPECT_EQ(Draw(t, turned), (std::vector<uint32_t>{B, R, W, G}));
}

// DrawSprite writes its quad straight into the batch; the picture is the
// one its quad gives drawn through the renderer as a vertex set (corners and
// coordinates from GetRenderVerts, colours from CreateVertsFromRect), pixel
// for pixel, for every kind of quad: source rectangles, centres, mirrors,
// turned storage, a rotation, tints and blend modes, on an image that fills
// its storage and on ones that use part of it.
TEST_F(SpriteTest, TheSpritePathDrawsWhatItsQuadDrawsAsAVertexSet) {
  // Reads back the whole screen. An alignment of 1 leaves no padding between rows, so the buffer
  // of exactly 4 bytes per pixel fits whatever the width.
  auto screen = [] {
    std::vector<uint8_t> px(static_cast<size_t>(jxtest::kScreenW) * jxtest::kScreenH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, jxtest::kScreenW, jxtest::kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  };
  // The 2 x 2 and 6 x 5 pictures use part of their storage, and the 8 x 8 one fills it. The last
  // has an alpha of 0xC0, so blending changes its colours as well.
  const std::shared_ptr<TSurfaceTexture> textures[] = {Quads(), Numbered(6, 5, false), Filled(8, 8, 0xC0FF8040u)};
  auto spec = [](uint32_t flags, float scale) { return TDrawSpec(TVec2(150, 200), 1.0f, scale, flags); };
  std::vector<TDrawSpec> specs;
  specs.push_back(spec(0, 10));
  specs.push_back(spec(TDrawSpec::kUseSourceRect, 10));
  specs.back().mSourceRect = TRect(1, 0, 2, 2);
  specs.push_back(spec(TDrawSpec::kUseCenter, 9));
  specs.back().mCenter = TVec2(0.5f, 1.5f);
  specs.push_back(spec(TDrawSpec::kMirrorX, 10));
  specs.push_back(spec(TDrawSpec::kMirrorY | TDrawSpec::kMirrorInsideQuad, 10));
  specs.push_back(spec(TDrawSpec::kUseSourceRect | TDrawSpec::kRotatedStorage, 10));
  specs.back().mSourceRect = TRect(0, 0, 2, 1);
  // The odd scale, the small rotation and the fractional position put the edges between pixels,
  // where two ways of computing the corners would first round differently.
  specs.push_back(spec(0, 7.3f));
  specs.back().mMatrix.Rotate(0.3f);
  specs.back().mMatrix.m[2][0] = 151.7f;
  specs.push_back(spec(0, 12));
  // The blue of 1.2 is above 1, so both ways must also agree on how a tint out of range is
  // treated.
  specs.back().mTint = TColor(0.3f, 0.9f, 1.2f, 1);
  specs.back().mAlpha = 0.6f;
  specs.push_back(spec(TDrawSpec::kMirrorX | TDrawSpec::kMirrorY, 11));
  specs.back().mBlendMode = TEffect::kBlendAdditive;
  specs.back().mAlpha = 0.7f;
  TRenderer* r = Renderer();
  for (size_t ti = 0; ti < std::size(textures); ++ti) {
    for (size_t si = 0; si < specs.size(); ++si) {
      SCOPED_TRACE(testing::Message() << "texture " << ti << ", spec " << si);
      const auto& t = textures[ti];
      const TDrawSpec& s = specs[si];
      std::vector<uint8_t> pictures[2];
      // Way 0 is DrawSprite itself, way 1 the same spec drawn as a vertex set. Both start from the
      // same cleared background, which is not black, so a wrong blend shows.
      for (int way = 0; way < 2; ++way) {
        ClearScreen(0.2f, 0.4f, 0.6f, 1);
        ASSERT_TRUE(r->BeginDraw());
        ASSERT_TRUE(r->Begin2d());
        const std::shared_ptr<T2dEffect>& effect = r->GetDefault2dEffect();
        effect->mFiltering = TBasicEffect::kFilterNearest;
        effect->mDirty = true;
        if (way == 0) {
          t->DrawSprite(s);
        } else {
          TVec2 corners[4], uv[2];
          // The corners include the spec's matrix, so nothing more has to be transformed.
          // DrawVertices takes neither texture nor blend mode, so both are set on the effect
          // before it.
          t->GetRenderVerts(s, corners, uv);
          TTransformedLitVert v[4];
          CreateVertsFromRect(v, corners, uv, s.mAlpha, s.mTint);
          effect->SetTexture(t);
          const TBlendModeScope blend(*effect, s.mBlendMode);
          // The four corners go round the quad, so a fan draws it as the triangles 0, 1, 2 and 0,
          // 2, 3.
          r->DrawVertices(TRenderer::kTriangleFan, TVertexSet(v, 4));
        }
        r->End2d();
        r->EndDraw(false);
        pictures[way] = screen();
      }
      // Takes a picture of the bare background. Without this check two ways that both drew nothing
      // would count as equal.
      ClearScreen(0.2f, 0.4f, 0.6f, 1);
      EXPECT_NE(pictures[0], screen()) << "the sprite drew something";
      EXPECT_TRUE(pictures[0] == pictures[1]);
    }
  }
}

TEST_F(SpriteTest, NothingIsDrawnAtAlphaZeroForSlowTexturesOrWithoutStorage) {
  auto t = Quads();
  // The second argument is the alpha, here 0. The expected black is the colour Draw clears the
  // screen to.
  TDrawSpec spec(TVec2(110, 110), 0, 10, 0);
  const uint32_t black = 0x000000FFu;
  EXPECT_EQ(Draw(t, spec), (std::vector<uint32_t>{black, black, black, black}));
  auto slow = Filled(2, 2, 0xFFFFFFFFu, true, TTexture::kTypeSlow);
  EXPECT_EQ(Draw(slow, TDrawSpec(TVec2(110, 110), 1, 10, 0)), (std::vector<uint32_t>{black, black, black, black}));
  auto empty = std::make_shared<TSurfaceTexture>();  // a failed load: no size, no storage
  empty->SetLoadState(TAsset::kLoadFailed);
  EXPECT_EQ(Draw(empty, TDrawSpec(TVec2(110, 110), 1, 10, 0)), (std::vector<uint32_t>{black, black, black, black}));
}

// "softwaretextureculling" drops a sprite wholly outside the clipping
// rectangle before it reaches the batch (drawn, the scissor would hide it).
// A change of the setting holds from the next sprite on, after sprites were
// drawn with the old value, both ways.
TEST_F(SpriteTest, CullingFollowsTheSettingWhenItChanges) {
  // Resets the setting in its destructor, so a test that leaves early doesn't leave culling
  // switched on for the next one.
  struct TCullingOff {
    ~TCullingOff() { TConfig::Set(str(TConfig::kSoftwareTextureCulling), str("0")); }
  } off;
  auto t = Quads();
  TRenderer* r = Renderer();
  TGlRecorder recorder(TGlRecorder::kForward);
  // One frame clipped to (0, 0) .. (100, 100) with one sprite centred at
  // (x, 50); answers its draw calls.
  auto frame = [&](float x) {
    // The recorder's count keeps running from frame to frame, so a frame's calls are the
    // difference. The second reading comes after EndDraw, when the batch has been sent.
    const uint64_t before = recorder.Counts().mDrawCalls;
    EXPECT_TRUE(r->BeginDraw());
    r->PushClippingRectangle(TURect(0, 0, 100, 100));
    EXPECT_TRUE(r->Begin2d());
    t->DrawSprite(TDrawSpec(TVec2(x, 50), 1, 10, 0));
    r->End2d();
    r->PopClippingRectangle();
    r->EndDraw(false);
    return recorder.Counts().mDrawCalls - before;
  };
  // The sprite is 20 pixels wide: at x 200 it covers 190 to 210, outside the clipping rectangle
  // that ends at 100, and at x 50 it lies inside. Hidden sprites still cost a call with culling
  // off, and the order of the rows switches the setting on, off and on again.
  const struct {
    const char* culling;
    float x;
    uint64_t calls;
  } steps[] = {{"0", 200, 1}, {"0", 50, 1}, {"1", 200, 0}, {"1", 50, 1}, {"0", 200, 1}, {"1", 200, 0}};
  for (const auto& s : steps) {
    TConfig::Set(str(TConfig::kSoftwareTextureCulling), str(s.culling));
    EXPECT_EQ(frame(s.x), s.calls) << "culling " << s.culling << ", sprite at x " << s.x;
  }
}

TEST_F(SpriteTest, ProxiesOfOnePageDrawInOneCall) {
  auto page = Quads();
  auto left = TProxyTexture::Create(str("left"), TRect(0, 0, 1, 2), page, false);
  auto right = TProxyTexture::Create(str("right"), TRect(1, 0, 2, 2), page, false);
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->GetWidth(), 1u);
  float uv[4];
  // Starts as true so that the later check shows GetUV really wrote false.
  bool rotated = true;
  // The last two numbers are a size, not the far edge: the window starts at 1/4 and is 1/4 wide,
  // where a right edge would be 0.5.
  ASSERT_TRUE(right->GetUV(uv, &rotated));
  EXPECT_FLOAT_EQ(uv[0], 0.25f);  // 2 x 2 image in 4 x 4 storage
  EXPECT_FLOAT_EQ(uv[2], 0.25f);
  EXPECT_FALSE(rotated);
  TRenderer* r = Renderer();
  ClearScreen(0, 0, 0, 1);
  TGlRecorder recorder(TGlRecorder::kForward);
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
  left->DrawSprite(TDrawSpec(TVec2(100, 100), 1, 10, 0x8));
  right->DrawSprite(TDrawSpec(TVec2(200, 100), 1, 10, 0x8));
  r->End2d();
  r->EndDraw(false);
  // Both proxies draw from the page's one GL texture, so the batch needn't be broken between them.
  EXPECT_EQ(recorder.Counts().mDrawCalls, 1u);
  EXPECT_EQ(Pixel(105, 105), R);
  EXPECT_EQ(Pixel(105, 115), B);
  EXPECT_EQ(Pixel(205, 105), G);
  EXPECT_EQ(Pixel(205, 115), W);
}

TEST_F(TextureTest, ProxiesTakeTheirWindowFromTheBackingStorage) {
  auto backing = Filled(256, 128, 0xFFFFFFFFu);
  auto p = TProxyTexture::Create(str("frame.png?norotate"), TRect(0, 0, 40, 100), backing, true);
  ASSERT_TRUE(p);
  // The window is 40 x 100 in the page, but the proxy is stored rotated, so its width and height
  // are exchanged. The norotate word in the name is a separate property and doesn't undo that.
  EXPECT_EQ(p->GetWidth(), 100u);
  EXPECT_EQ(p->GetHeight(), 40u);
  EXPECT_TRUE(p->IsNoRotate());
  EXPECT_TRUE(p->IsRotated());
  auto q = TProxyTexture::Create(str("q"), TRect(64, 0, 128, 32), backing, false);
  float uv[4];
  bool rotated = true;
  ASSERT_TRUE(q->GetUV(uv, &rotated));
  // The window is measured against 256 x 128 storage: it starts at 64/256 and is 64/256 wide and
  // 32/128 high.
  EXPECT_FLOAT_EQ(uv[0], 0.25f);
  EXPECT_FLOAT_EQ(uv[1], 0.0f);
  EXPECT_FLOAT_EQ(uv[2], 0.25f);
  EXPECT_FLOAT_EQ(uv[3], 0.25f);
  EXPECT_FALSE(rotated);
  EXPECT_FALSE(q->IsNoRotate());
  EXPECT_FALSE(TProxyTexture::Create(str("x"), TRect(0, 0, 1, 1), nullptr, false));
}

TEST(ProxyTexture, AProxyOfABackingWithoutStorageIsEmpty) {
  auto p = TProxyTexture::Create(str("x"), TRect(0, 0, 40, 100), std::make_shared<TNullTexture>(), false);
  ASSERT_TRUE(p);
  float uv[4];
  ASSERT_TRUE(p->GetUV(uv, nullptr));
  // A backing without storage has no size to divide by, so the window must come out as 0 and the
  // proxy as 0 x 0, although the rectangle asked for 40 x 100.
  EXPECT_EQ(uv[2], 0.0f);
  EXPECT_EQ(p->GetWidth(), 0u);
  EXPECT_EQ(p->GetHeight(), 0u);
}

// ---- copies: six paths, each whole, at an offset and clipped

struct CopyCase {
  const char* what;
  int x, y;
  // When false, a null rectangle is passed, which means the whole source.
  bool hasSource;
  TRect source;
};

class CopyTest : public TextureTest {};

TEST_F(CopyTest, TextureToTextureCopiesMatchPixelByPixel) {
  const CopyCase cases[] = {
      {"whole", 0, 0, false, {}},
      {"offset", 3, 2, true, {1, 1, 4, 5}},
      {"clipped", -2, 6, true, {-3, 0, 9, 9}},
  };
  // No pixel of the numbered source has this colour: the one with red 0x12 is number 18,
  // 0xFF12365A. A pixel left alone can't be mistaken for a copied one.
  const uint32_t kDst = 0xFF123456u;
  for (bool srcSlow : {false, true})
    for (bool dstSlow : {false, true})
      for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(srcSlow ? "slow" : "gpu") + " to " + (dstSlow ? "slow " : "gpu ") + c.what);
        auto src = Numbered(6, 7, srcSlow);
        auto dst = Filled(9, 8, kDst, true, dstSlow ? TTexture::kTypeSlow : TTexture::kTypePlain);
        const std::vector<uint32_t> s = ReadImage(src);
        src->CopyPixels(c.x, c.y, c.hasSource ? &c.source : nullptr, dst);
        const std::vector<uint32_t> d = ReadImage(dst);
        ASSERT_EQ(d.size(), 72u);
        // Expected: the surface texture's own clipping, then pixel for pixel.
        TRect r = c.hasSource ? c.source : TRect(0, 0, 6, 7);
        // The order matters. The source is first cut to the 6 x 7 picture without moving the
        // destination, and only then does a negative destination cut it further. In the clipped
        // case {-3, 0, 9, 9} becomes {0, 0, 6, 7}, and x of -2 makes left 2, so destination (0, 6)
        // gets source pixel (2, 0).
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, 6);
        r.bottom = std::min(r.bottom, 7);
        int x = c.x, y = c.y;
        if (x < 0) r.left -= x, x = 0;
        if (y < 0) r.top -= y, y = 0;
        for (int dy = 0; dy < 8; ++dy)
          for (int dx = 0; dx < 9; ++dx) {
            // Works backwards from each destination pixel to its source pixel. The loops stop at 9
            // x 8, so cutting at the right and bottom edges needs no step of its own.
            const int sx = dx - x + r.left, sy = dy - y + r.top;
            const bool covered = sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom;
            EXPECT_EQ(d[dy * 9 + dx], covered ? s[sy * 6 + sx] : kDst) << dx << "," << dy;
          }
      }
}

TEST_F(CopyTest, MemoryCopiesHonourTheColourMaskWithAlphaInTheTopByte) {
  auto src = Filled(4, 4, 0x11223344u, true, TTexture::kTypeSlow);
  auto dst = Filled(4, 4, 0xAABBCCDDu, true, TTexture::kTypeSlow);
  TGlStateCache* cache = TGlStateCache::Get();
  // Turns off colour but not alpha: the expected word has the source's alpha 0x11 over the
  // destination's colour 0xBBCCDD. The state cache is shared, so writing is turned on again before
  // the result is read.
  cache->WantColorWrite(false);
  src->CopyPixels(0, 0, nullptr, dst);
  cache->WantColorWrite(true);
  for (uint32_t v : ReadImage(dst)) EXPECT_EQ(v, 0x11BBCCDDu);
}

TEST_F(CopyTest, CopiesToTheDisplayLandOnTheExpectedPixels) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow" : "gpu");
    Renderer();
    ClearScreen(0, 0, 0, 1);
    auto src = Numbered(6, 5, slow);  // padded to 8 x 8 storage when on the GPU
    const std::vector<uint32_t> s = ReadImage(src);
    src->CopyPixels(10, 20, nullptr, nullptr);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const uint32_t w = s[y * 6 + x];  // 0xAARRGGBB -> 0xRRGGBBAA
        EXPECT_EQ(Pixel(10 + x, 20 + y), (w << 8) | (w >> 24)) << x << "," << y;
      }
    // The first pixels to the right of and below the 6 x 5 picture stay black, so the padding of
    // the storage isn't copied with it.
    EXPECT_EQ(Pixel(16, 20), 0x000000FFu);
    EXPECT_EQ(Pixel(10, 25), 0x000000FFu);
    const TRect part(2, 1, 5, 3);
    ClearScreen(0, 0, 0, 1);
    src->CopyPixels(-1, 0, &part, nullptr);  // clipped at the display's left edge
    // The 3 x 2 piece starts at x -1, so its first column, source column 2, falls off the display.
    // Display (0, 0) shows source (3, 1) and (1, 1) shows (4, 2). Two columns remain, so x 2 is
    // still black.
    EXPECT_EQ(Pixel(0, 0), (s[1 * 6 + 3] << 8) | (s[1 * 6 + 3] >> 24));
    EXPECT_EQ(Pixel(1, 1), (s[2 * 6 + 4] << 8) | (s[2 * 6 + 4] >> 24));
    EXPECT_EQ(Pixel(2, 0), 0x000000FFu);
  }
}

TEST_F(CopyTest, ARectangleOutsideASlowSourceCopiesNothingToTheGpu) {
  auto src = Filled(4, 4, 0xFFFFFFFFu, true, TTexture::kTypeSlow);
  auto dst = Filled(4, 4, 0xFF000000u, true);
  TDbgCapture log;
  const TRect outside(10, 10, 12, 12);
  // Called on the texture data directly, because the surface texture's CopyPixels clips the
  // rectangle to the picture first.
  src->GetTextureData()->CopyPixels(0, 0, &outside, dst);
  EXPECT_EQ(log.Count("ERROR : TSlowTextureSubRegion() called with source rect outside of slow texture."), 1u);
  for (uint32_t v : ReadImage(dst)) EXPECT_EQ(v, 0xFF000000u);
}

}  // namespace
