// The legacy animated texture on Mesa: descriptions and images written by
// the test, textures shared by name, image and mask, the paletted frame
// cache, the re-cut of an image too wide for the device, bounds, and draws
// with a source rectangle and a mirrored registration centre read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compat/cv40/animated_sprite40.h"
#include "compat/cv40/animated_texture40.h"
#include "base/debug.h"
#include "core/lua/script.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "support/anim_writer.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;
using namespace CV40;

// width x height RGB whose texel (x, y) is (x & 255, y, 7).
std::string Gradient(uint32_t width, uint32_t height) {
  // Texels go in row by row, three bytes each with no padding. Red wraps at 256, so in the 200 x
  // 100 images below no two texels are alike and a colour read back tells its source position.
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      rows.push_back(static_cast<uint8_t>(x & 255));
      rows.push_back(static_cast<uint8_t>(y));
      rows.push_back(7);
    }
  return jxtestimg::Png(width, height, PNG_COLOR_TYPE_RGB, 8, rows);
}

// Each entry of `frames` is pasted in unescaped as the attributes of one frame element, and
// `extra` lands after the frame list. The w and h written here match the 200 x 100 images of the
// fixture.
std::string Xml(const std::string& image, const std::vector<std::string>& frames, const std::string& extra = "") {
  std::string s = "<sequence name=\"walk\" source=\"walk.psd\"><img name=\"" + image + "\" w=\"200\" h=\"100\"/>";
  s += "<framelist>";
  for (const std::string& f : frames) s += "<frame " + f + "/>";
  return s + "</framelist>" + extra + "</sequence>";
}

class AnimatedTexture40 : public TextureFilesTest {
 protected:
  void SetUp() override {
    TextureFilesTest::SetUp();
    Add("anims/strip.png", Gradient(200, 100));
    Add("anims/mask.png", Gradient(200, 100));
    // Frame 0 is 40 x 30 at (100, 50), registered at (10, 5); frame 1 is 20 x 20 at the origin,
    // registered at its corner. The bounds and pixels expected below are worked out from these
    // numbers.
    Add("anims/walk.xml", Xml("strip.png", {"x=\"100\" y=\"50\" w=\"40\" h=\"30\" regx=\"10\" regy=\"5\"",
                                            "x=\"0\" y=\"0\" w=\"20\" h=\"20\" regx=\"0\" regy=\"0\""}));
  }
  void TearDown() override {
    // The set is global, so entries left by one test would still be there for the next.
    gTATSET.clear();
    TextureFilesTest::TearDown();
  }
  // Runs `draw` inside a cleared 2D pass with nearest filtering.
  template <class F>
  void Draw(F draw) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    // With nearest filtering a pixel drawn at scale 1 holds one unblended texel, which lets the
    // tests compare exact colours.
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    draw();
    r->End2d();
    r->EndDraw(false);
  }
  // Packed as Pixel() returns it, red in the top byte and alpha in the lowest: Texel(100, 50) is
  // 0x643207FF.
  static uint32_t Texel(uint32_t x, uint32_t y) { return ((x & 255) << 24) | (y << 16) | (7 << 8) | 0xFF; }
};

TEST_F(AnimatedTexture40, SameNameImageAndMaskShareOneTexture) {
  auto a = TAnimatedTexture40::Get(str("anims/walk"), str(), str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(TAnimatedTexture40::Get(str("anims/walk"), str(), str()), a);
  // The handle joins name, image and mask with colons, and an empty image still keeps its place,
  // hence the two colons in a row.
  EXPECT_EQ(TAnimatedTexture40::GetHandle(str("anims/walk"), str(), str("m")), str("anims/walk::m"));
  auto masked = TAnimatedTexture40::Get(str("anims/walk"), str(), str("mask.png"));
  ASSERT_NE(masked, nullptr);
  EXPECT_NE(masked, a);
  EXPECT_EQ(TAnimatedTexture40::Get(str("anims/walk"), str(), str("mask.png")), masked);

  EXPECT_EQ(a->GetPath(), str("anims/"));
  EXPECT_EQ(a->GetNumFrames(), 2);
  // The description brings no script, so the texture supplies one that runs through its frames.
  // Lua counts frames from 1 while SetCurrentFrame and GetCurrentFrame count from 0.
  EXPECT_EQ(a->GetScript(), str("function DoAnim() delay(60);     frames{1,2};\nend\n"));
  EXPECT_EQ(a->GetLoadState(), TAsset::kLoaded);
  EXPECT_TRUE(a->IsKindOf(TAnimatedTexture40::ClassId()));
  EXPECT_TRUE(a->IsKindOf(TTexture::ClassId()));
  EXPECT_TRUE(a->IsKindOf(TAsset::ClassId()));

  // Capturing starts here so that the count covers just the two failures: an unknown description,
  // and a known one whose replacement image does not exist.
  TDbgCapture log;
  EXPECT_EQ(TAnimatedTexture40::Get(str("anims/nosuch"), str(), str()), nullptr);
  EXPECT_EQ(TAnimatedTexture40::Get(str("anims/walk"), str("nosuch.png"), str()), nullptr);
  EXPECT_EQ(log.Count("ERROR: Animation"), 2u);
}

TEST_F(AnimatedTexture40, FramesBoundsAndAnswersOutsideThem) {
  auto t = TAnimatedTexture40::Get(str("anims/walk"), str(), str());
  ASSERT_NE(t, nullptr);
  // A box is the frame's size shifted back by its registration point: for frame 0, left is -10,
  // top -5, right 40 - 10 = 30 and bottom 30 - 5 = 25. An index on either side of the range
  // answers with an empty box and a zero point, not an error.
  const struct {
    int frame;
    TRect box;
    int regX, regY;
  } cases[] = {{0, {-10, -5, 30, 25}, 10, 5}, {1, {0, 0, 20, 20}, 0, 0}, {2, {0, 0, 0, 0}, 0, 0},
               {-1, {0, 0, 0, 0}, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    const TRect b = t->GetBoundingBox(c.frame);
    EXPECT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}),
              std::vector<int>({c.box.left, c.box.top, c.box.right, c.box.bottom}));
    EXPECT_EQ(t->GetRegistrationPoint(c.frame).x, c.regX);
    EXPECT_EQ(t->GetRegistrationPoint(c.frame).y, c.regY);
  }
  EXPECT_EQ(t->GetWidth(), 40u);
  t->SetCurrentFrame(2);  // ignored
  t->SetCurrentFrame(-2);  // ignored
  EXPECT_EQ(t->GetCurrentFrame(), 0);
  // Unlike the two values before it, -1 is accepted: it selects no frame, so the size becomes zero
  // and a draw leaves the clear colour.
  t->SetCurrentFrame(-1);
  EXPECT_EQ(t->GetWidth(), 0u);
  EXPECT_EQ(t->GetHeight(), 0u);
  Draw([&] { t->DrawSprite(50, 50, 1, 1, 0, 0); });
  EXPECT_EQ(Pixel(50, 50), 0x000000FFu) << "frame -1 draws nothing";

  auto blank = std::make_shared<TAnimatedTexture40>();
  EXPECT_EQ(blank->GetName(), str("BLANK"));
  float uv[4] = {};
  EXPECT_FALSE(blank->GetUV(uv, nullptr));
  EXPECT_FALSE(blank->Lock(nullptr, nullptr, TTexture::kLockReadOnly));
}

TEST_F(AnimatedTexture40, SourceRectangleIsTakenRelativeToTheFrame) {
  auto t = TAnimatedTexture40::Get(str("anims/walk"), str(), str());
  ASSERT_NE(t, nullptr);
  const TVec2 centre(0, 0);
  const TRect source(0, 0, 10, 10);
  // A zero centre puts the rectangle's top left corner on the draw position. Its origin is added
  // to the frame's, so pixels 20 to 29 show texels 100 to 109 across and 50 to 59 down.
  Draw([&] { t->DrawSprite(TVec2(20, 20), 1, 1, 1, 0, &centre, nullptr, 0, &source); });
  EXPECT_EQ(Pixel(20, 20), Texel(100, 50));
  EXPECT_EQ(Pixel(29, 29), Texel(109, 59));
  EXPECT_EQ(Pixel(30, 25), 0x000000FFu);
  EXPECT_EQ(Pixel(25, 30), 0x000000FFu);
  // A rectangle reaching past the frame is cut to it.
  const TRect wide(30, 20, 60, 40);
  // Within the 40 x 30 frame just 10 x 10 of this rectangle is left, starting at (30, 20). It is
  // drawn at its own size, not stretched to the size asked for, so pixel 30 stays clear.
  Draw([&] { t->DrawSprite(nullptr, TVec2(20, 20), 1, 1, 1, 0, &centre, nullptr, 0, &wide); });
  EXPECT_EQ(Pixel(20, 20), Texel(130, 70));
  EXPECT_EQ(Pixel(29, 29), Texel(139, 79));
  EXPECT_EQ(Pixel(30, 20), 0x000000FFu);
  // Without a rectangle the whole frame, about its registration point.
  Draw([&] { t->DrawSprite(TVec2(60, 60), 1, 1, 0, nullptr, 0); });
  // The registration point (10, 5) lands on (60, 60), so the frame starts at (50, 55) and its last
  // pixel is (50 + 39, 55 + 29).
  EXPECT_EQ(Pixel(50, 55), Texel(100, 50));
  EXPECT_EQ(Pixel(89, 84), Texel(139, 79));
  EXPECT_EQ(Pixel(90, 60), 0x000000FFu);
}

TEST_F(AnimatedTexture40, MirroredDrawsCentreOnTheMirroredRegistrationPoint) {
  auto t = TAnimatedTexture40::Get(str("anims/walk"), str(), str());
  ASSERT_NE(t, nullptr);
  auto row = [&] {
    std::vector<uint32_t> out;
    // The span reaches at least 40 pixels to both sides of x = 100, enough to hold the whole frame
    // whichever centre is used.
    for (uint32_t x = 40; x < 160; ++x) out.push_back(Pixel(x, 90));
    return out;
  };
  Draw([&] { t->DrawSprite(100, 90, 1, 1, 0, TDrawSpec::kMirrorX); });
  const std::vector<uint32_t> implicit = row();
  // Mirroring in x turns the registration x into 40 - 10 = 30 and leaves y at 5. A centre passed
  // in is used as given, so a caller that supplies one must mirror it first; the plain point draws
  // a different row.
  const TVec2 mirrored(30, 5), plain(10, 5);
  Draw([&] { t->DrawSprite(TVec2(100, 90), 1, 1, 0, &mirrored, TDrawSpec::kMirrorX); });
  EXPECT_EQ(row(), implicit);
  Draw([&] { t->DrawSprite(TVec2(100, 90), 1, 1, 0, &plain, TDrawSpec::kMirrorX); });
  EXPECT_NE(row(), implicit);
}

TEST_F(AnimatedTexture40, PalettedFrameCacheSizes) {
  // 8 x 4 paletted picture, indices 0..3 by column pairs, and its palette.
  std::vector<uint8_t> rows;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) rows.push_back(static_cast<uint8_t>(x / 2));
  Add("pal.png", jxtestimg::Png(8, 4, PNG_COLOR_TYPE_PALETTE, 8, rows,
                                {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, {}));
  // The cache need not have one entry per frame: ten frames share two entries, while three frames
  // get three.
  const struct {
    int frames;
    size_t entries;
  } cases[] = {{10, 2}, {3, 3}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    jxtest::TAnimSpec spec;
    spec.image = "pal.png?palette";
    for (int i = 0; i < c.frames; ++i) {
      jxtest::TAnimFrameSpec f;
      // Frames step through the four column pairs and wrap, so frame i shows palette index i % 4.
      // Frame 1 starts at x = 2, which is index 1, green.
      f.x = 2 * (i % 4);
      f.y = 0;
      f.w = 2;
      f.h = 4;
      spec.frames.push_back(f);
    }
    // Textures are shared by name, so each case needs a file name of its own.
    const std::string name = "p" + std::to_string(c.frames) + ".anm";
    Add(name, jxtest::AnmFile(spec, 2));
    auto t = TAnimatedTexture40::Get(str(name.c_str()), str(), str());
    if (c.frames == 0) {
      // The readers refuse a description without frames; a texture that has
      // none anyway (and so no cache entry) draws nothing.
      EXPECT_EQ(t, nullptr);
      auto empty = std::make_shared<TAnimatedTexture40>();
      empty->EditData().mPaletted = std::make_unique<TPalettedSubtexture>();
      EXPECT_EQ(empty->GetCurrentFrameTex(), nullptr);
      Draw([&] { empty->DrawSprite(10, 10, 1, 1, 0, 0); });
      EXPECT_EQ(Pixel(10, 10), 0x000000FFu);
      continue;
    }
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetData().mFrameCache.size(), c.entries);
    EXPECT_EQ(t->GetBacking(), nullptr) << "a paletted texture draws from its cache";
    EXPECT_EQ(gTATSET.count(t.get()), 1u);
    t->SetCurrentFrame(1);
    Draw([&] { t->DrawSprite(10, 10, 1, 1, 0, 0); });
    EXPECT_EQ(Pixel(10, 10), 0x00FF00FFu) << "frame 1 is the green columns";
    // A hit reuses the entry; a changed palette renders it again.
    std::shared_ptr<TTexture> first = t->GetCurrentFrameTex();
    EXPECT_EQ(t->GetCurrentFrameTex(), first);
    TColor32 grey[256] = {};
    // Frame 1 uses index 1 alone, so this single entry decides the pixel expected below.
    grey[1] = TColor32(9, 9, 9, 255);
    t->EditData().mPaletted->SetPalette(grey);
    Draw([&] { t->DrawSprite(10, 10, 1, 1, 0, 0); });
    EXPECT_EQ(Pixel(10, 10), 0x090909FFu);
    // After a loss every entry renders again.
    t->EditData().mPaletted->SetPalette(nullptr);
    Draw([&] { t->DrawSprite(10, 10, 1, 1, 0, 0); });
    // Entries that were never drawn may hold no texture, hence the check.
    for (auto& entry : t->EditData().mFrameCache)
      if (entry.mTexture) entry.mTexture->Clear();
    // The listener's task is run by hand in place of a real device loss. It sets the entries'
    // palette version to 0, which makes them stale, so the next draw renders the frame anew.
    TAT_TextureListener listener;
    EXPECT_TRUE(listener.DoTask());
    for (const auto& entry : t->GetData().mFrameCache) EXPECT_EQ(entry.mPaletteVersion, 0);
    Draw([&] { t->DrawSprite(10, 10, 1, 1, 0, 0); });
    EXPECT_EQ(Pixel(10, 10), 0x00FF00FFu);
  }
}

TEST_F(AnimatedTexture40, AWideSlowImageIsRecutIntoTwoBands) {
  constexpr uint32_t kW = 3000, kH = 4;
  std::shared_ptr<TTexture> wide = TTexture::Create(kW, kH, false, TTexture::kTypeSlow, str("wide.png"));
  ASSERT_NE(wide, nullptr);
  ASSERT_TRUE(wide->IsSlow());
  // Registered under the name the description uses, so the load picks up this texture instead of
  // looking for a file; the mPreCut check below relies on that.
  mManager.AddAsset(str("wide.png"), wide, false);
  TColor32* px = nullptr;
  uint32_t pitch = 0;
  ASSERT_TRUE(wide->Lock(&px, &pitch, TTexture::kLockWriteOnly));
  // The pitch counts texels, not bytes. As x passes 255 it is spread over two channels: x = 2999
  // gives red 11 and green 183.
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x)
      px[y * pitch + x] = TColor32(static_cast<uint8_t>(x / 256), static_cast<uint8_t>(x), static_cast<uint8_t>(y), 255);
  wide->Unlock();
  jxtest::TAnimSpec spec;
  spec.image = "wide.png";
  for (int32_t x : {0, 1400, 2000}) {
    jxtest::TAnimFrameSpec f;
    f.x = x;
    f.y = 1;
    f.w = 200;
    f.h = 2;
    spec.frames.push_back(f);
  }
  Add("wide.anm", jxtest::AnmFile(spec, 2));
  auto t = TAnimatedTexture40::Get(str("wide.anm"), str(), str());
  ASSERT_NE(t, nullptr);
  // The split falls where the frame at 1400 ends, 1400 + 200, so no frame straddles it. The frame
  // at 2000 moves to the second band: x = 2000 - 1600 = 400 and y = 1 + 4 = 5.
  EXPECT_EQ(t->GetData().mSplit, 1600);
  const auto& frames = t->GetData().mFrames;
  EXPECT_EQ(std::vector<int>({frames[0].mX, frames[1].mX, frames[2].mX}), std::vector<int>({0, 1400, 400}));
  EXPECT_EQ(std::vector<int>({frames[0].mY, frames[1].mY, frames[2].mY}), std::vector<int>({1, 1, 5}));
  ASSERT_NE(t->GetBacking(), nullptr);
  EXPECT_EQ(t->GetBacking()->GetWidth(), 1600u);
  EXPECT_EQ(t->GetBacking()->GetHeight(), 2 * kH);
  // The uncut image stays referenced, which leaves a source to cut from again after a loss.
  EXPECT_EQ(t->GetData().mPreCut, wide);
  EXPECT_EQ(gTATSET.count(t.get()), 1u);

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    std::shared_ptr<TTexture> b = t->GetBacking();
    TColor32* p = nullptr;
    uint32_t bp = 0;
    ASSERT_TRUE(b->Lock(&p, &bp, TTexture::kLockReadOnly));
    // These are the first and last columns of both bands. Source row 2 stays at row 2 in the upper
    // band and becomes row 6 in the lower, where columns 1600 and 2999 sit at 0 and 1399.
    for (uint32_t x : {0u, 1599u, 1600u, 2999u}) {
      const uint32_t bx = x < 1600 ? x : x - 1600, by = x < 1600 ? 2 : 2 + kH;
      EXPECT_EQ(p[by * bp + bx].mColor, TColor32(static_cast<uint8_t>(x / 256), static_cast<uint8_t>(x), 2, 255).mColor)
          << x;
    }
    b->Unlock();
  };
  check("cut");
  t->GetBacking()->Clear();
  TAT_TextureListener listener;
  EXPECT_TRUE(listener.DoTask());
  check("after a loss");
}

TEST_F(AnimatedTexture40, ASpriteWithTheTexturePlaysItsDefaultScript) {
  auto sprite = std::make_shared<TAnimatedSprite40>(0);
  ASSERT_TRUE(sprite->Init(str("anims/walk"), str(), str()));
  EXPECT_EQ(sprite->GetNumFrames(), 2);
  // A failed Init also takes away the texture the sprite had, so it has to be initialised again
  // before it can play.
  EXPECT_FALSE(sprite->Init(str("anims/nosuch"), str(), str()));
  EXPECT_EQ(sprite->GetAnimTexture(), nullptr);
  ASSERT_TRUE(sprite->Init(str("anims/walk"), str(), str()));
  sprite->Play(str("DoAnim"));
  EXPECT_TRUE(sprite->IsPlaying(0));
  // Play itself runs the script up to its first wait, so frame 1 of the script, index 0 here,
  // shows before the task list has made a pass.
  EXPECT_EQ(sprite->GetCurrentFrame(), 0);
  // The library's run() loads a texture and plays its script in place.
  auto runner = std::make_shared<TAnimatedSprite40>(0);
  // This sprite starts without a texture, and its script comes from the test. The texture is there
  // as soon as Play returns, because run() is reached before the coroutine's first wait.
  ASSERT_EQ(runner->GetScript()->DoLuaString(str("function Go() run{'anims/walk'} end")), 0);
  runner->Play(str("Go"));
  EXPECT_NE(runner->GetAnimTexture(), nullptr);
  EXPECT_TRUE(runner->IsPlaying(0));
}

}  // namespace
