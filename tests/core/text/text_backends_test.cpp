// The text back ends over Mesa: the cached vector text (rendered once, one
// sprite a frame, released under memory pressure), the system font through
// FreeType and fontconfig, and the character atlas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/render/effect.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/recorder/glrecorder.h"
#include "core/services.h"
#include "core/text/cached_text_graphic.h"
#include "core/text/character_atlas.h"
#include "core/text/system_text_graphic.h"
#include "core/texture/surfacetexture.h"
#include "core/text/text_fixture.h"
#include "host/bundle.h"

namespace {

using namespace CV52;
using jxtest::TextTest;

// Copies the texture row by row into a tightly packed vector, width by height, so index y * width
// + x works whatever the pitch, which counts pixels here. A null texture or a failed lock gives an
// empty vector. Two empty results compare equal, so a test that compares two reads should first
// know that one of them holds pixels.
std::vector<uint32_t> ReadTexture(const std::shared_ptr<TTexture>& t) {
  std::vector<uint32_t> out;
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  if (!t || !t->Lock(&px, &pitch, TTexture::kLockReadOnly)) return out;
  for (uint32_t y = 0; y < t->GetHeight(); ++y)
    for (uint32_t x = 0; x < t->GetWidth(); ++x) out.push_back(px[y * pitch + x].mColor);
  t->Unlock();
  return out;
}

// Make's 60 x 30 box is the size the cache tests count on: it rounds up to a 64 x 32 cache, so two
// texts from Make can share a cache, while a wider box cannot.
class CachedText : public TextTest {
 protected:
  std::unique_ptr<TCachedTextGraphic> Make(const char* text, TColor colour = TColor(1, 0, 0, 1)) {
    return std::make_unique<TCachedTextGraphic>(str(text), 60, 30, 0, str(kFont), 20, colour);
  }
  // One frame drawing the graphic at (10, 10).
  void Frame(TTextGraphic& g, float scale = 1.0f) {
    TRenderer* r = TRenderer::GetInstance();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with a frame
    // that was never drawn.
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    g.Draw(TVec2(10, 10), 30, scale, 1.0f, nullptr);
    r->End2d();
    r->EndDraw(false);
  }
};

TEST_F(CachedText, RendersOnceUntilAParameterChanges) {
  Renderer();
  auto g = Make("AB");
  Frame(*g);
  Frame(*g);
  // Two frames, one render: the second frame reuses the cache made by the first.
  EXPECT_EQ(g->GetRenderCount(), 1u);
  g->SetColor(TColor(0, 1, 0, 1));
  Frame(*g);
  EXPECT_EQ(g->GetRenderCount(), 2u);
  // The scroll is assigned as a plain member, with no setter call to announce the change, so the
  // next Draw has to notice it.
  g->mScroll = 0.5f;
  Frame(*g);
  EXPECT_EQ(g->GetRenderCount(), 3u);
  // The draw scale counts as a parameter too: the first frame at 2.0 renders again (4), and the
  // second at the same scale does not.
  Frame(*g, 2.0f);
  EXPECT_EQ(g->GetRenderCount(), 4u);
  Frame(*g, 2.0f);
  EXPECT_EQ(g->GetRenderCount(), 4u);
  g->SetRotation(30.0f, 0, 0);
  // Both rotated frames render, taking the count from 4 to 6, although nothing changes between
  // them.
  Frame(*g, 2.0f);
  Frame(*g, 2.0f);
  EXPECT_EQ(g->GetRenderCount(), 6u) << "rotated text is never cached";
}

TEST_F(CachedText, ReleaseCachesDropsEveryCacheAndIsTheMemoryWarningHook) {
  Renderer();
  auto a = Make("AB"), b = Make("CD");
  Frame(*a);
  Frame(*b);
  ASSERT_TRUE(a->GetCache() && b->GetCache());
  // The hook is set while texts live. Calling through it, rather than calling ReleaseCaches by
  // name, tests the route a memory warning takes.
  ASSERT_EQ(TEngineServices::Get().GetLifecycleHooks().releaseTextCaches, &TCachedTextGraphic::ReleaseCaches);
  TEngineServices::Get().GetLifecycleHooks().releaseTextCaches();
  EXPECT_FALSE(a->GetCache());
  EXPECT_FALSE(b->GetCache());
  // A released text is still usable: its next frame renders it again and makes a new cache, hence
  // a count of 2.
  Frame(*a);
  EXPECT_EQ(a->GetRenderCount(), 2u);
  // Both texts must end before the check, since the hook is cleared only when no cached text is
  // left.
  a.reset();
  b.reset();
  EXPECT_EQ(TEngineServices::Get().GetLifecycleHooks().releaseTextCaches, nullptr);
}

TEST_F(CachedText, TheCacheOfATextThatEndedServesTheNextOfItsSizeWithTheSamePixels) {
  Renderer();
  auto keep = Make("K");  // a text still shown: spares are kept only while texts live
  auto wide = Make("WWWW", TColor(0, 0, 1, 1));
  Frame(*wide);
  // A raw pointer, kept only to compare addresses. A shared_ptr here would count as another holder
  // and stop the cache from being handed on.
  const TTexture* given = wide->GetCache().get();
  ASSERT_TRUE(given);
  wide.reset();
  auto next = Make("i");
  Frame(*next);
  EXPECT_EQ(next->GetCache().get(), given) << "the ended text's cache is taken";
  // Read before the fresh text exists, as the pixels drawn over the old blue "WWWW". Any of it
  // left behind would make the later comparison fail.
  const std::vector<uint32_t> reused = ReadTexture(next->GetCache());
  // The same text in a texture made for it: no trace of the wide text.
  auto fresh = Make("i");
  // The next text still holds the handed-on texture, so this one must get a different texture, and
  // the comparison is between two separate surfaces.
  Frame(*fresh);
  ASSERT_NE(fresh->GetCache().get(), given);
  EXPECT_EQ(ReadTexture(fresh->GetCache()), reused);
  // A cache of another size is never handed over.
  next.reset();
  // The spare is now the 64 x 32 texture given up by the next text. A width of 120 rounds up to
  // 128, so the spare does not fit and a new texture is made.
  auto larger = std::make_unique<TCachedTextGraphic>(str("i"), 120, 30, 0, str(kFont), 20, TColor(1, 0, 0, 1));
  Frame(*larger);
  ASSERT_TRUE(larger->GetCache());
  EXPECT_NE(larger->GetCache().get(), given);
  EXPECT_EQ(larger->GetCache()->GetWidth(), 128u);
}

// A cache goes to the next text only when nothing but the renderer (which
// draws what waits for it before its pixels change) still holds it, and
// only to a text wanting its storage format, whatever the setting was when
// it was given up.
TEST_F(CachedText, AnEndedTextsCacheIsHandedOnOnlyWhenNothingElseHoldsItAndOfTheFormatWanted) {
  Renderer();
  auto keep = Make("K");  // spares are kept only while texts live
  struct HandOnCase {
    const char* what;
    bool heldElsewhere;
    bool sixteenBefore, sixteenAfter;  // the setting when the cache was made, and when the next text is
    bool handedOn;
  };
  // Each row changes one condition. The last one shows that 16-bit caches are handed on as well,
  // so it is the mismatch of formats that blocks the two rows before it, not the 16-bit format
  // itself.
  const HandOnCase cases[] = {
      {"held by no one else", false, false, false, true},
      {"still held elsewhere", true, false, false, false},
      {"16-bit wanted after a 32-bit cache ended", false, false, true, false},
      {"32-bit wanted after a 16-bit cache ended", false, true, false, false},
      {"16-bit both times", false, true, true, true},
  };
  for (const HandOnCase& c : cases) {
    SCOPED_TRACE(c.what);
    TConfig::Set(str(TConfig::kUse16bitTextSurfaces), str(c.sixteenBefore ? "1" : "0"));
    auto ended = Make("WWWW", TColor(0, 0, 1, 1));
    Frame(*ended);
    // This second reference plays the outside holder. It is dropped below unless the case wants
    // the cache held elsewhere.
    std::shared_ptr<TTexture> held = ended->GetCache();
    ASSERT_TRUE(held);
    const TTexture* given = held.get();
    const std::vector<uint32_t> endedPixels = ReadTexture(held);
    if (!c.heldElsewhere) held.reset();
    // The setting changes before the old text ends, so a spare has to be matched by the format it
    // really has, not by the setting in force when it was given up.
    TConfig::Set(str(TConfig::kUse16bitTextSurfaces), str(c.sixteenAfter ? "1" : "0"));
    ended.reset();
    auto next = Make("i");
    Frame(*next);
    ASSERT_TRUE(next->GetCache());
    EXPECT_EQ(next->GetCache().get() == given, c.handedOn);
    auto cache = TSurfaceTexture::FromTexture(next->GetCache());
    ASSERT_TRUE(cache);
    // Checked in every case, handed on or not: the next text's cache follows the setting at the
    // time it is made.
    EXPECT_EQ(cache->GetTextureData()->GetPixelFormat(),
              c.sixteenAfter ? TGLESTextureData::kFormat4444 : TGLESTextureData::kFormat8888);
    // Only the held case gets here. Had the next text drawn into the shared texture, these pixels
    // would now show "i".
    if (held) {
      EXPECT_EQ(ReadTexture(held), endedPixels) << "a holder still sees the ended text";
    }
    next.reset();
    // The text kept alive above keeps the hook set, so it can be called here. Without this call a
    // spare from one row could serve the next row and spoil its result.
    TEngineServices::Get().GetLifecycleHooks().releaseTextCaches();  // no spare carried to the next case
  }
  // Puts the setting back to 32-bit after the last row, which leaves it at 16-bit.
  TConfig::Set(str(TConfig::kUse16bitTextSurfaces), str("0"));
}

// A text drawn and then ended within one frame, its cache taken and drawn
// over by the next text of that frame: the sprite still waiting to be
// drawn shows the ended text, not the next.
TEST_F(CachedText, ATextEndedWithinAFrameShowsItselfThoughItsCacheServesTheNextInThatFrame) {
  Renderer();
  auto keep = Make("K");
  auto ended = Make("WWWW", TColor(0, 0, 1, 1));
  // The top left 80 x 45 pixels. They contain the first text's box, x 10 to 70 and y 10 to 40, but
  // not the second text, which is drawn from y 60, so any difference comes from the first sprite.
  auto region = [this] {
    std::vector<uint32_t> px;
    for (uint32_t y = 0; y < 45; ++y)
      for (uint32_t x = 0; x < 80; ++x) px.push_back(Pixel(x, y));
    return px;
  };
  ClearScreen(0, 0, 0, 1);
  Frame(*ended);
  // The reference picture: the same text drawn in a frame of its own, with nothing taking its
  // cache.
  const std::vector<uint32_t> alone = region();
  ASSERT_NE(alone, std::vector<uint32_t>(alone.size(), 0x000000FFu)) << "the text shows";
  ClearScreen(0, 0, 0, 1);
  // The frame is opened by hand because Frame would close it after one text, and the sprite must
  // still be waiting when its text ends.
  TRenderer* r = TRenderer::GetInstance();
  ASSERT_TRUE(r->BeginDraw());
  ASSERT_TRUE(r->Begin2d());
  ended->Draw(TVec2(10, 10), 30, 1.0f, 1.0f, nullptr);
  const TTexture* given = ended->GetCache().get();
  // Ending the text here, before End2d, frees its cache for the next text while the first sprite
  // has yet to reach the screen.
  ended.reset();
  auto next = Make("i");
  next->Draw(TVec2(10, 60), 30, 1.0f, 1.0f, nullptr);
  r->End2d();
  r->EndDraw(false);
  // Without this the pixel comparison would prove nothing: with two separate textures the first
  // sprite could not be disturbed.
  ASSERT_EQ(next->GetCache().get(), given) << "the ended text's cache served the next";
  const std::vector<uint32_t> shown = region();
  for (size_t i = 0; i < shown.size(); ++i)
    ASSERT_EQ(shown[i], alone[i]) << std::hex << "at " << std::dec << i % 80 << "," << i / 80;
}

// A text with nothing to show makes no cache and draws nothing where a
// blank sprite would change nothing; where the blend mode would write the
// blank words, its blank cache is drawn as before.
TEST_F(CachedText, ATextWithNothingToShowMakesNoCacheUnlessItsBlankSpriteWouldShow) {
  Renderer();
  struct EmptyCase {
    const char* text;
    int32_t blendMode;
    bool drawn;  // its cache made and drawn
  };
  // The rows with empty markup differ only in blend mode. Alpha and additive blending leave the
  // screen as it was under a blank sprite, while off and replace write the blank pixels over it.
  // The last row has a character and so is drawn under alpha blending.
  const EmptyCase cases[] = {
      {"", TEffect::kBlendAlpha, false},
      {"<outline color='591900' size='2'></outline>", TEffect::kBlendAlpha, false},
      {"<outline color='591900' size='2'></outline>", TEffect::kBlendAdditive, false},
      {"<outline color='591900' size='2'></outline>", TEffect::kBlendOff, true},
      {"<outline color='591900' size='2'></outline>", TEffect::kBlendReplace, true},
      {"<outline color='591900' size='2'>A</outline>", TEffect::kBlendAlpha, true},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ", blend mode " + std::to_string(c.blendMode));
    auto g = std::make_unique<TCachedTextGraphic>(str(c.text), 60, 30, 0, str(kFont), 20, TColor(1, 0, 0, 1));
    // White, so that blank pixels written over it can be seen; on a black screen they could pass
    // for the background.
    ClearScreen(1, 1, 1, 1);
    TRenderer* r = TRenderer::GetInstance();
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    const std::shared_ptr<T2dEffect>& effect = r->GetDefault2dEffect();
    ASSERT_TRUE(effect);
    // The mode belongs to the renderer's default effect, not to the text, so it is saved here and
    // put back after EndDraw, once the frame has been drawn with the mode under test. mDirty is
    // set along with each change.
    const int32_t before = effect->mBlendMode;
    effect->mBlendMode = c.blendMode;
    effect->mDirty = true;
    g->Draw(TVec2(10, 10), 30, 1.0f, 1.0f, nullptr);
    r->End2d();
    r->EndDraw(false);
    effect->mBlendMode = before;
    effect->mDirty = true;
    EXPECT_EQ(bool(g->GetCache()), c.drawn);
    EXPECT_EQ(g->GetRenderCount(), c.drawn ? 1u : 0u);
    // Inside the text's box, away from where a character would be.
    EXPECT_EQ(Pixel(65, 35) == 0xFFFFFFFFu, !c.drawn || c.blendMode == TEffect::kBlendAlpha);
  }
}

TEST_F(CachedText, TheCacheIsAPowerOfTwoAnd16BitWhenAsked) {
  Renderer();
  for (bool sixteen : {false, true}) {
    TConfig::Set(str(TConfig::kUse16bitTextSurfaces), str(sixteen ? "1" : "0"));
    auto g = Make("AB");
    Frame(*g);
    auto cache = TSurfaceTexture::FromTexture(g->GetCache());
    ASSERT_TRUE(cache);
    // The 60 x 30 box rounded up in each direction: 60 to 64 and 30 to 32.
    EXPECT_EQ(cache->GetWidth(), 64u);
    EXPECT_EQ(cache->GetHeight(), 32u);
    EXPECT_EQ(cache->GetTextureData()->GetPixelFormat(),
              sixteen ? TGLESTextureData::kFormat4444 : TGLESTextureData::kFormat8888);
  }
}

TEST_F(CachedText, OneSpriteAFrameWithItsPixelsInItsBoundsAndColour) {
  Renderer();
  auto g = Make("AB");
  ClearScreen(0, 0, 0, 1);
  // Makes the cache before recording starts, so the recorded frame holds the sprite alone and not
  // the rendering of the text.
  Frame(*g);
  {
    TGlRecorder recorder(TGlRecorder::kForward);
    ClearScreen(0, 0, 0, 1);
    Frame(*g);
    EXPECT_EQ(recorder.Counts().mDrawCalls, 1u);
  }
  // "A" covers x 11.5 .. 19.5 and rows 13 .. 28 of the screen; "B" 8 px on.
  EXPECT_EQ(Pixel(15, 20), 0xFF0000FFu);
  EXPECT_EQ(Pixel(23, 20), 0xFF0000FFu);
  TRect bounds;
  g->GetTextBounds(&bounds, 1.0f);
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 80; ++x) {
      // The bounds are relative to the text's position, hence the added 10. Sideways the measured
      // bounds are the limit; downwards it is the full box height of 30.
      const bool inside = x >= 10u + bounds.left && x < 10u + bounds.right && y >= 10u && y < 10u + 30u;
      if (!inside) {
        ASSERT_EQ(Pixel(x, y), 0x000000FFu) << x << "," << y;
      }
    }
}

TEST_F(CachedText, DrawsItsCacheIntoATargetTexture) {
  Renderer();
  auto g = Make("AB");
  Frame(*g);
  auto target = TSurfaceTexture::Create(64, 64, true, TTexture::kTypeRenderTarget, true, true, str());
  mTextures.push_back(target);
  // Drawn outside any frame and at the same scale as the frame before, so the existing cache
  // serves and the render count stays at 1.
  g->Draw(TVec2(4, 4), 30, 1.0f, 1.0f, target);
  EXPECT_EQ(g->GetRenderCount(), 1u) << "the cache, not the vector text";
  const std::vector<uint32_t> px = ReadTexture(target);
  ASSERT_EQ(px.size(), 64u * 64u);
  // The two boxes, 17 x 16 px from x 4 + 1.5 and row 4 + 3, red (opaque
  // inside).
  TRect ink(64, 64, -1, -1);
  int opaque = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const TColor32 c(px[y * 64 + x]);
      if (c.Alpha() == 0) continue;
      EXPECT_TRUE(c.Red() > 0 && c.Green() == 0 && c.Blue() == 0) << x << "," << y;
      opaque += c.mColor == 0xFFFF0000u;
      ink = TRect(std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1));
    }
  // The ink runs from x 5.5 to 21.5, two boxes of 8 px each. It touches columns 5 to 21, so left
  // is 5, the exclusive right is 22 and the width is 17. Taking away the three partly covered
  // columns leaves 14 opaque ones over 16 rows.
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.right, 22);
  EXPECT_EQ(ink.top, 7);
  EXPECT_EQ(ink.bottom - ink.top, 16);
  EXPECT_EQ(opaque, 14 * 16) << "all but the half-covered columns at 5, 13 and 21";
}

// The system font: a content folder offering Chinese, Latin text in DejaVu
// Sans.
class SystemFontText : public TextTest {
 protected:
  // The bundle must offer Chinese and LANGUAGE must ask for it; together they make Chinese the
  // preferred language, which sends texts to the system font whatever font they name.
  void SetUp() override {
    TextTest::SetUp();
    jxTestWriteFile("content/Info.plist",
                            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleLocalizations</key>"
                            "<array><string>en</string><string>zh</string></array></dict></plist>");
    ASSERT_TRUE(TBundle::SetMainContentDir(str((mRoot + "/content").c_str())));
    const char* language = std::getenv("LANGUAGE");
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    mLanguage = language ? language : "";
    setenv("LANGUAGE", "zh", 1);
    TConfig::Set(str(TConfig::kSystemFontName), str("DejaVu Sans"));
  }
  void TearDown() override {
    // An unset and an empty LANGUAGE are both kept as an empty string, and both end up unset.
    if (mLanguage.empty()) unsetenv("LANGUAGE");
    else setenv("LANGUAGE", mLanguage.c_str(), 1);
    TBundle::SetMainContentDir(str());
    TextTest::TearDown();
  }
  std::unique_ptr<TIOSTextGraphic> Make(const char* text, uint32_t flags = 0, const char* font = "DejaVu Sans",
                                        TColor colour = TColor(1, 1, 1, 1)) {
    // Create hands over a raw pointer that the caller owns. If it is not a system font text it is
    // deleted here and the caller gets null, with the failure already reported.
    TTextGraphic* g = TTextGraphic::Create(str(text), 100, 60, flags, str(font), 16, colour, false);
    auto* system = dynamic_cast<TIOSTextGraphic*>(g);
    EXPECT_NE(system, nullptr);
    if (!system) delete g;
    return std::unique_ptr<TIOSTextGraphic>(system);
  }
  // Draws once on the screen (making the texture) and reads the texture's
  // ink box: left, top, right, bottom (exclusive).
  TRect Ink(TIOSTextGraphic& g) {
    Frame(g, 0.0f);
    const std::vector<uint32_t> px = ReadTexture(g.GetTexture());
    TRect box(1000, 1000, -1, -1);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x)
        if (TColor32(px[y * 100 + x]).Alpha() > 64) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }
  void Frame(TTextGraphic& g, float degrees) {
    TRenderer* r = TRenderer::GetInstance();
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    // Set on every call, so an angle from an earlier frame never carries over; 0 puts the text
    // level again.
    g.SetRotation(degrees, 0, 0);
    g.Draw(TVec2(110, 110), 60, 1.0f, 1.0f, nullptr);
    r->End2d();
    r->EndDraw(false);
  }
  std::string mLanguage;
};

TEST_F(SystemFontText, MarkupIsStrippedAndTheCoverageFollowsTheFlags) {
  Renderer();
  auto marked = Make("<b>Hi</b>"), plain = Make("Hi");
  Ink(*marked);
  Ink(*plain);
  const std::vector<uint32_t> a = ReadTexture(marked->GetTexture()), b = ReadTexture(plain->GetTexture());
  // Guards the comparison below: two textures that could not be read would both be empty and
  // compare equal.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);

  const TRect topLeft = Ink(*plain);
  ASSERT_GT(topLeft.right, topLeft.left) << "ink";
  EXPECT_LT(topLeft.left, 4);
  EXPECT_LT(topLeft.top, 8);
  const int width = topLeft.right - topLeft.left, height = topLeft.bottom - topLeft.top;
  const struct {
    uint32_t flags;
    // Worked out from the top left ink box, taking a line as 19 px high: centring in 60 moves the
    // text (60 - 19) / 2 = 20 px down, and bottom alignment 41 px.
    int left, top;  // expected ink corner, +- 3 px
  } cases[] = {
      {TTextGraphic::kHAlignCenter, (100 - width) / 2, topLeft.top},
      {TTextGraphic::kHAlignRight, 100 - width - 1, topLeft.top},
      {TTextGraphic::kVAlignCenter, topLeft.left, topLeft.top + (60 - 19) / 2},
      {TTextGraphic::kVAlignBottom, topLeft.left, topLeft.top + 60 - 19},
      {TTextGraphic::kHAlignCenter | TTextGraphic::kVAlignBottom, (100 - width) / 2, topLeft.top + 60 - 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    auto g = Make("Hi", c.flags);
    const TRect box = Ink(*g);
    EXPECT_NEAR(box.left, c.left, 3);
    EXPECT_NEAR(box.top, c.top, 3);
    // Alignment may only move the ink. A changed width or height would mean the text was clipped
    // or rendered differently.
    EXPECT_EQ(box.right - box.left, width);
    EXPECT_EQ(box.bottom - box.top, height);
  }
}

TEST_F(SystemFontText, UnknownFontsFallBackToTheSettingThenLog) {
  Renderer();
  EXPECT_TRUE(TIOSTextGraphic::IsValidFont(str("DejaVu Sans")));
  EXPECT_TRUE(TIOSTextGraphic::IsValidFont(str("DejaVu Sans Bold"))) << "a face's full name";
  EXPECT_FALSE(TIOSTextGraphic::IsValidFont(str("dejavu sans"))) << "exact names only";
  auto g = Make("Hi", 0, "NoSuchFontAnywhere");
  Ink(*g);
  EXPECT_TRUE(g->GetTexture());
  // GetTextureFont names the font the texture was really made with: here the one from the setting,
  // not the one asked for.
  EXPECT_STREQ(g->GetTextureFont().get_utf8(), "DejaVu Sans");

  // Now both the font asked for and the fallback are unknown, so no texture can be made.
  TConfig::Set(str(TConfig::kSystemFontName), str("NoSuchFontEither"));
  auto lost = Make("Hi", 0, "NoSuchFontAnywhere");
  // The capture starts after Make, so the line it finds comes from drawing the text, not from
  // creating it.
  TDbgCapture log;
  Frame(*lost, 0.0f);
  EXPECT_FALSE(lost->GetTexture());
  EXPECT_TRUE(log.Contains("TIOSTextGraphic - Can't find the texture for this text [Hi]"));
  // The key's default is a font this machine does not have.
  TConfig::Clear();
  auto byDefault = Make("Hi", 0, "NoSuchFontAnywhere");
  log.Clear();
  Frame(*byDefault, 0.0f);
  EXPECT_TRUE(log.Contains("TIOSTextGraphic - Can't find the texture for this text [Hi]"));
}

// Red is full in the text colour, so in every pixel red must equal alpha, green half of it and
// blue a quarter: a coverage of 128 gives about 128, 64, 32. Without premultiplying, edge pixels
// would keep red at 255 and fail. The 1 allows for rounding.
TEST_F(SystemFontText, TheColourIsPremultipliedByCoverage) {
  Renderer();
  auto g = Make("Hi", 0, "DejaVu Sans", TColor(1, 0.5f, 0.25f, 1));
  Ink(*g);
  const std::vector<uint32_t> px = ReadTexture(g->GetTexture());
  int partial = 0;
  for (uint32_t p : px) {
    const TColor32 c(p);
    ASSERT_EQ(c.Red(), c.Alpha());
    ASSERT_NEAR(c.Green(), c.Red() / 2, 1);
    ASSERT_NEAR(c.Blue(), c.Red() / 4, 1);
    partial += c.Alpha() > 0 && c.Alpha() < 255;
  }
  EXPECT_GT(partial, 0) << "anti-aliased edges";
}

TEST_F(SystemFontText, NegativeAndPositiveAnglesBothTurnTheText) {
  Renderer();
  auto g = Make("HHHH");
  auto screen = [&](float degrees) {
    ClearScreen(0, 0, 0, 1);
    Frame(*g, degrees);
    std::vector<uint32_t> px;
    // The text's box is x 110 to 210 and y 110 to 170; the region read leaves a margin around it
    // for the turned text.
    for (uint32_t y = 60; y < 200; ++y)
      for (uint32_t x = 60; x < 240; ++x) px.push_back(Pixel(x, y));
    return px;
  };
  const std::vector<uint32_t> level = screen(0.0f), down = screen(30.0f), up = screen(-30.0f);
  EXPECT_NE(level, down);
  EXPECT_NE(level, up);
  // Comparing the two turned pictures with each other catches an angle whose sign is lost, which
  // the two checks against level text would let through.
  EXPECT_NE(up, down);
}

// A font name that is neither a file nor a font of the machine sends its
// text to the system font with one line naming the file, once however many
// texts ask for it; names that are files, the default font, or fonts the
// machine has say nothing.
using FontChoice = TextTest;

TEST_F(FontChoice, AMissingFontFileIsSaidOnce) {
  Renderer();
  // The fixture's bundle offers English only, whatever the machine prefers.
  ASSERT_FALSE(TTextGraphic::CheckLangForSystemFont(TBundle::Main().GetPreferredLocalization()));

  // The missing file comes up twice in a row and once more after another missing name, so a check
  // against only the last name logged would repeat the line and fail.
  const struct {
    const char* font;
    bool system;
  } cases[] = {
      {"fonts/missing.mvec", true}, {"fonts/missing.mvec", true}, {"fonts/other.mvec", true},
      {"DejaVu Sans", true},        {kFont, false},               {"", false},
      {"__DEFAULT", false},         {"fonts/missing.mvec", true},
  };
  TDbgCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    std::unique_ptr<TTextGraphic> g(TTextGraphic::Create(str("Hi"), 100, 40, 0, str(c.font), 20, TColor(1, 1, 1, 1), false));
    EXPECT_EQ(dynamic_cast<TIOSTextGraphic*>(g.get()) != nullptr, c.system);
  }
  // Compares the whole log, so an extra line, such as one for "DejaVu Sans" or the empty name,
  // fails as well as a missing one.
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"WARNING: Font file fonts/missing.mvec not found; its text is drawn with the system font",
                                      "WARNING: Font file fonts/other.mvec not found; its text is drawn with the system font"}));
}

// The atlas: three 10x12 characters in a white texture.
class AtlasText : public TextTest {
 protected:
  // The characters lie side by side in a texture 64 px wide, so a texture coordinate is the pixel
  // position over 64. The white texture lets the draw colour come through unchanged.
  std::shared_ptr<TCharacterAtlas> MakeAtlas() {
    auto texture = Texture(0xFFFFFFFFu, 64, "atlas");
    auto atlas = std::make_shared<TCharacterAtlas>(texture, str(kFont), 20);
    atlas->SetCharacter('A', TRect(0, 0, 10, 12));
    atlas->SetCharacter('B', TRect(10, 0, 20, 12));
    atlas->SetCharacter('C', TRect(20, 0, 30, 12));
    return atlas;
  }
  void InFrame(const std::function<void()>& draw) {
    TRenderer* r = TRenderer::GetInstance();
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    draw();
    r->End2d();
    r->EndDraw(false);
  }
};

TEST_F(AtlasText, OneStripThatWrapsOverlapsAndStops) {
  Renderer();
  auto atlas = MakeAtlas();
  InFrame([&] { atlas->DrawTextW(str("ABC"), TRect(100, 100, 200, 200), TPoint(0, 0), 1.0f, TColor32(0xFFFFFFFFu), 1, nullptr); });
  // Each character takes 4 vertices, with 4 more joining it to the next: 8 * 3 - 4 = 20. Character
  // n therefore starts at vertex 8 * n, which is why the checks read 0, 8 and 16.
  EXPECT_EQ(atlas->GetLastVertexCount(), 20u);
  const auto& v = atlas->GetStrip();
  EXPECT_EQ(v[0].mPosition.x, 100.0f);
  EXPECT_EQ(v[8].mPosition.x, 109.0f) << "B overlaps A by one pixel";
  EXPECT_EQ(v[16].mPosition.x, 118.0f);

  // 25 wide, 20 high: A B on the first row, C A on the second; B would start
  // a third row past the height.
  InFrame([&] { atlas->DrawTextW(str("ABCABC"), TRect(0, 0, 25, 20), TPoint(0, 0), 1.0f, TColor32(0xFFFFFFFFu), 1, nullptr); });
  EXPECT_EQ(atlas->GetLastVertexCount(), 8u * 4 - 4) << "A B, then C A; B would start a row at 24";
  EXPECT_EQ(v[16].mPosition.x, 0.0f);
  EXPECT_EQ(v[16].mPosition.y, 12.0f);
  EXPECT_EQ(v[16].mUV.x, 20.0f / 64.0f);

  ClearScreen(0, 0, 0, 1);
  InFrame([&] { atlas->DrawTextW(str("AB"), TRect(100, 100, 200, 200), TPoint(0, 0), 1.0f, TColor32(0xFF00FF00u), 1, nullptr); });
  EXPECT_EQ(Pixel(105, 105), 0x00FF00FFu);
  EXPECT_EQ(Pixel(115, 110), 0x00FF00FFu);
  // The characters are 12 px high, rows 100 to 111, so row 113 must still be black.
  EXPECT_EQ(Pixel(105, 113), 0x000000FFu);
}

TEST_F(AtlasText, PlacementStartsAtMinusOneAndFollowsTheText) {
  Renderer();
  auto atlas = MakeAtlas();
  // The atlas must be registered before Create, which looks one up by font and size when its last
  // argument allows an atlas.
  TTextGraphic::RegisterCharacterAtlas(atlas);
  std::unique_ptr<TTextGraphic> g(
      TTextGraphic::Create(str("AB"), 100, 40, 0, str(kFont), 20, TColor(1, 1, 1, 1), true));
  auto* text = dynamic_cast<TAtlasTextGraphic*>(g.get());
  ASSERT_NE(text, nullptr);
  InFrame([&] { text->Draw(TVec2(50, 50), 40, 1.0f, 1.0f, nullptr); });
  EXPECT_EQ(text->GetOffsetX(), -1);
  EXPECT_EQ(text->GetOffsetY(), -1);
  // The offset of -1 is added to the draw position: 50 - 1 = 49.
  EXPECT_EQ(atlas->GetStrip()[0].mPosition.x, 49.0f);
  EXPECT_EQ(atlas->GetStrip()[0].mPosition.y, 49.0f);

  text->SetFlags(TTextGraphic::kHAlignCenter | TTextGraphic::kVAlignCenter);
  text->SetText(str("A"));
  InFrame([&] { text->Draw(TVec2(50, 50), 40, 1.0f, 1.0f, nullptr); });
  // Half the box less half the text: 100 / 2 - 10 / 2 across and 40 / 2 - 12 / 2 down.
  EXPECT_EQ(text->GetOffsetX(), 50 - 5);
  EXPECT_EQ(text->GetOffsetY(), 20 - 6);
  text->SetText(str("ABC"));
  InFrame([&] { text->Draw(TVec2(50, 50), 40, 1.0f, 1.0f, nullptr); });
  // The width used for centring is the full 3 * 10 = 30, without the one pixel overlaps of the
  // drawn strip.
  EXPECT_EQ(text->GetOffsetX(), 50 - 15) << "computed again for the new text";

  // The registry does not keep an atlas alive. With the text and the test's own reference gone the
  // lookup finds nothing, and the list is checked after that lookup.
  g.reset();
  atlas.reset();
  EXPECT_EQ(TTextGraphic::GetCharacterAtlas(str(kFont), 20, str()), nullptr);
  EXPECT_TRUE(TTextGraphic::CharacterAtlasList().empty()) << "dead entries are erased";
}

}  // namespace
