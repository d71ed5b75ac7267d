// Animated sprites on Mesa: each sprite keeps its own frame of a shared
// animated texture, plays named timelines over stepped time (manual clock),
// takes the texture a timeline switches to, measures its picture where the
// texture draws it, and is made by number as the window script makes it and
// from a screen file.
// The backing image is 64 x 64 with texels coloured by their position (red
// 4x, green 4y, blue 0x80), cut into eight 16 x 16 frames, four a row; frame
// i has its registration point at (i, i). A probe decodes the frame it sees.
#include "core/sprite/animated_sprite.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/anim/2d_animation_instance.h"
#include "core/anim/animated_texture.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "host/timesource.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"
#include "support/window_system_fixture.h"

namespace {

using namespace CV52;

std::string SpriteDescription(const std::string& timelines = "") {
  std::string frames;
  for (int i = 0; i < 8; ++i)
    frames += "<frame x=\"" + std::to_string((i % 4) * 16) + "\" y=\"" + std::to_string((i / 4) * 16) +
              "\" w=\"16\" h=\"16\" regx=\"" + std::to_string(i) + "\" regy=\"" + std::to_string(i) + "\"/>";
  return "<seq name=\"walk\"><img name=\"walk.png\"/><framelist>" + frames + "</framelist>" + timelines + "</seq>";
}

std::array<int32_t, 4> Box(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }

class AnimatedSpriteTest : public TextureFilesTest {
 protected:
  void SetUp() override {
    TextureFilesTest::SetUp();
    Add("walk.png", jxtestimg::GradientPng());
    Add("walk.xml", SpriteDescription("<timeline name=\"walk\" frametime=\"50\"><keyframe frame=\"1\"/>"
                                "<keyframe frame=\"2\"/><keyframe frame=\"3\"/></timeline>"
                                "<timeline name=\"go\" frametime=\"50\"><keyframe frame=\"2\"/>"
                                "<keyframe switchtotimeline=\"other.xml&lt;run&gt;\"/></timeline>"));
    Add("other.xml", SpriteDescription("<timeline name=\"run\"><keyframe frame=\"7\" time=\"500\"/></timeline>"));
    mWalk = TAnimatedTexture::Get(str("walk"), true);
    ASSERT_NE(mWalk, nullptr);
    ASSERT_EQ(mWalk->GetNumFrames(), 8);
  }
  void TearDown() override {
    mWalk.reset();
    TextureFilesTest::TearDown();
  }

  std::shared_ptr<TAnimatedSprite> Sprite(float x, float y, int frame = 0) {
    auto s = TAnimatedSprite::Create(0);
    s->SetTexture(mWalk);
    s->SetCurrentFrame(frame);
    s->mDrawSpec = TDrawSpec(TVec2(x, y), 1, 1, 0);
    return s;
  }
  // Clears to black and runs `draw` in one 2D pass with nearest filtering.
  template <class F>
  void Frame(F draw) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    draw();
    r->End2d();
    r->EndDraw(false);
  }
  // The frame whose picture covers the screen point, from the texel's
  // colour; -1 for the black background.
  int ShownFrame(uint32_t x, uint32_t y) {
    const uint32_t p = Pixel(x, y);
    if (((p >> 8) & 0xFF) < 0x40) return -1;
    const int tx = static_cast<int>((p >> 24) & 0xFF) / 4, ty = static_cast<int>((p >> 16) & 0xFF) / 4;
    return (ty / 16) * 4 + tx / 16;
  }
  // Draws a sprite placed at (40, 40) and answers the frame shown there: a
  // probe 4 texels right of and below the frame's top-left corner, which
  // lies at minus the registration point (i, i) of frame i.
  int DrawAndProbe(const std::shared_ptr<TAnimatedSprite>& s) {
    Frame([&] { s->Draw(TDrawSpec(), -1); });
    const int frame = s->GetCurrentFrame();
    const int reg = frame >= 0 && frame < 8 ? frame : 0;
    return ShownFrame(static_cast<uint32_t>(40 - reg + 4), static_cast<uint32_t>(40 - reg + 4));
  }

  std::shared_ptr<TAnimatedTexture> mWalk;
};

TEST_F(AnimatedSpriteTest, TwoSpritesSharingOneTextureEachDrawTheirOwnFrameInAnyOrder) {
  auto a = Sprite(40, 40, 2);
  auto b = Sprite(140, 40, 5);
  // Probes 4 texels into each frame from its top-left corner at minus its
  // registration point.
  for (bool aFirst : {true, false}) {
    Frame([&] {
      (aFirst ? a : b)->Draw(TDrawSpec(), -1);
      (aFirst ? b : a)->Draw(TDrawSpec(), -1);
    });
    EXPECT_EQ(ShownFrame(40 - 2 + 4, 40 - 2 + 4), 2) << aFirst;
    EXPECT_EQ(ShownFrame(140 - 5 + 4, 40 - 5 + 4), 5) << aFirst;
  }
  // Under one parent, and when the parent's own picture is a third frame
  // drawn between a child under it and a child over it.
  auto parent = Sprite(240, 100, 7);
  auto under = Sprite(-200, 0, 1);
  under->SetLayer(-1);
  parent->AddChild(under);
  parent->AddChild(Sprite(-100, 0, 4));
  Frame([&] { parent->Draw(TDrawSpec(), -1); });
  EXPECT_EQ(ShownFrame(40 - 1 + 4, 100 - 1 + 4), 1);
  EXPECT_EQ(ShownFrame(140 - 4 + 4, 100 - 4 + 4), 4);
  EXPECT_EQ(ShownFrame(240 - 7 + 4, 100 - 7 + 4), 7);

  // Measuring and hit testing use the sprite's frame whatever the texture
  // showed last.
  mWalk->SetCurrentFrame(5);
  EXPECT_EQ(Box(a->GetRect(TDrawSpec(), 0)), Box(TRect(38, 38, 54, 54)));
  EXPECT_EQ(mWalk->GetCurrentFrame(), 2);
  mWalk->SetCurrentFrame(5);
  EXPECT_TRUE(a->HitTest(TPoint(38, 38), TDrawSpec(), 0, 0));
  EXPECT_FALSE(a->HitTest(TPoint(54, 40), TDrawSpec(), 0, 0));
  EXPECT_FALSE(a->HitTest(TPoint(37, 40), TDrawSpec(), 0, 0));
}

TEST_F(AnimatedSpriteTest, FramesTexturesAndTheirLimits) {
  auto s = Sprite(40, 40);
  EXPECT_EQ(s->GetNumFrames(), 8);
  EXPECT_EQ(s->GetCurrentFrame(), 0);

  s->SetCurrentFrame(3);
  EXPECT_EQ(DrawAndProbe(s), 3);
  // -1 stores "no frame" and the texture shows none for this sprite.
  s->SetCurrentFrame(-1);
  EXPECT_EQ(s->GetCurrentFrame(), -1);
  EXPECT_EQ(mWalk->GetCurrentFrame(), -1);
  EXPECT_EQ(DrawAndProbe(s), -1);
  s->SetCurrentFrame(-2);
  EXPECT_EQ(s->GetCurrentFrame(), -1);

  // A frame beyond the count is remembered, the texture keeps its frame, and
  // the sprite has no picture: it does not show another sprite's frame.
  s->SetCurrentFrame(3);
  s->SetCurrentFrame(8);
  EXPECT_EQ(s->GetCurrentFrame(), 8);
  EXPECT_EQ(mWalk->GetCurrentFrame(), 3);
  EXPECT_EQ(DrawAndProbe(s), -1);
  EXPECT_EQ(ShownFrame(40 - 3 + 4, 40 - 3 + 4), -1);
  EXPECT_EQ(Box(s->GetRect(TDrawSpec(), 0)), Box(TRect(TSprite::kEmptyExtent, TSprite::kEmptyExtent, -TSprite::kEmptyExtent,
                                                -TSprite::kEmptyExtent)));
  EXPECT_EQ(mWalk->GetCurrentFrame(), 3);

  // A new animated texture starts at frame 0; a plain texture has one frame
  // and no timelines; no texture at all has one frame too.
  s->SetCurrentFrame(5);
  const auto other = TAnimatedTexture::Get(str("other"), true);
  ASSERT_NE(other, nullptr);
  s->SetTexture(other);
  EXPECT_EQ(s->GetCurrentFrame(), 0);
  EXPECT_EQ(s->GetData().mTexture, other);

  auto plain = jxtest::TTestTexture::Make(16, 16, 0xFF0000FFu);
  s->SetTexture(plain);
  EXPECT_EQ(s->GetData().mTexture, nullptr);
  EXPECT_EQ(s->mTexture, plain);
  EXPECT_EQ(s->GetNumFrames(), 1);
  s->Play(str("walk"));
  EXPECT_EQ(s->GetData().mInstance, nullptr);
  EXPECT_EQ(Box(s->GetRect(TDrawSpec(), 0)), Box(TRect(32, 32, 48, 48))) << "a plain texture is centred";
  s->SetTexture(nullptr);
  EXPECT_EQ(s->mTexture, nullptr);
  EXPECT_EQ(s->GetNumFrames(), 1);
}

TEST_F(AnimatedSpriteTest, ATimelinePlaysOverSteppedTime) {
  TManualTimeScope clock(1000);
  auto s = Sprite(40, 40);
  s->Play(str("walk"));
  ASSERT_NE(s->GetData().mInstance, nullptr);
  // Frames 0, 1, 2 at 50 ms each; then the timeline has ended on frame 2.
  const std::vector<std::pair<int, int>> steps = {{0, 0}, {20, 0}, {50, 1}, {99, 1}, {100, 2}, {150, 2}, {400, 2}};
  for (auto [ms, frame] : steps) {
    clock.SetMs(1000 + ms);
    EXPECT_EQ(DrawAndProbe(s), frame) << ms << " ms";
    EXPECT_EQ(s->GetCurrentFrame(), frame) << ms << " ms";
  }
  EXPECT_FALSE(s->GetData().mInstance->IsPlaying());

  // Restarted, then told a frame: the timeline goes on from there.
  clock.SetMs(2000);
  s->Play(str("walk"));
  EXPECT_EQ(DrawAndProbe(s), 0);
  s->SetCurrentFrame(6);
  EXPECT_EQ(s->GetData().mInstance->GetCurrentFrame(), 6);
  clock.SetMs(2020);
  EXPECT_EQ(DrawAndProbe(s), 6);
  clock.SetMs(2050);
  EXPECT_EQ(DrawAndProbe(s), 1);

  // A name the texture lacks stops the timeline; the frame stays.
  s->Play(str("nothing"));
  EXPECT_EQ(s->GetData().mInstance, nullptr);
  clock.SetMs(2100);
  EXPECT_EQ(DrawAndProbe(s), 1);
  s->Play(str("walk"));
  s->Stop();
  EXPECT_EQ(s->GetData().mInstance, nullptr);
  EXPECT_EQ(s->GetCurrentFrame(), 1);
}

TEST_F(AnimatedSpriteTest, ASwitchToAnotherTexturesTimelineShowsThatTimelinesFirstFrame) {
  TManualTimeScope clock(0);
  auto s = Sprite(40, 40);
  s->Play(str("go"));
  EXPECT_EQ(DrawAndProbe(s), 1);
  clock.SetMs(50);
  EXPECT_EQ(DrawAndProbe(s), 6);
  ASSERT_NE(s->GetData().mTexture, nullptr);
  EXPECT_EQ(s->GetData().mTexture->GetName(), "other.xml");
  EXPECT_EQ(s->mTexture, s->GetData().mTexture);
  EXPECT_EQ(s->GetData().mInstance->GetTimeline()->GetName(), "run");
  clock.SetMs(300);
  EXPECT_EQ(DrawAndProbe(s), 6);
}

TEST_F(AnimatedSpriteTest, TheRectangleIsWhereTheFrameDraws) {
  Add("scaled.xml", "<seq><img name=\"walk.png\"/><framelist>"
                    "<frame x=\"16\" y=\"16\" w=\"16\" h=\"16\" regx=\"4\" regy=\"2\" xform=\"2 0 0 2 0 0\"/>"
                    "</framelist></seq>");
  const auto scaled = TAnimatedTexture::Get(str("scaled"), true);
  ASSERT_NE(scaled, nullptr);
  auto s = Sprite(100, 60);
  s->SetTexture(scaled);
  // The frame's transform applies before the sprite's position: corners at
  // 2 * (-4, -2) and 2 * (12, 14) from (100, 60).
  EXPECT_EQ(Box(s->GetRect(TDrawSpec(), 0)), Box(TRect(92, 56, 124, 88)));
  Frame([&] { s->Draw(TDrawSpec(), -1); });
  EXPECT_EQ(ShownFrame(93, 57), 5);
  EXPECT_EQ(ShownFrame(123, 87), 5);
  EXPECT_EQ(ShownFrame(91, 57), -1);
  EXPECT_EQ(ShownFrame(125, 87), -1);
  // The sprite's spec is not changed by measuring.
  EXPECT_EQ(s->mDrawSpec.mFlags, 0u);
  EXPECT_EQ(s->mDrawSpec.mCenter.x, 0.0f);

  // A child is placed by the sprite's spec alone, not by the frame's.
  auto child = Sprite(100, 0);
  s->AddChild(child);
  EXPECT_EQ(Box(child->GetRect(s->mDrawSpec, 0)), Box(TRect(200, 60, 216, 76)));
  EXPECT_EQ(Box(s->GetRect(TDrawSpec(), 1)), Box(TRect(92, 56, 216, 88)));

  // An explicit centre is the sprite's and stays as it was.
  s->SetTexture(mWalk);
  s->SetCurrentFrame(3);
  s->mDrawSpec.mFlags = TDrawSpec::kUseCenter;
  s->mDrawSpec.mCenter = TVec2(1, 2);
  EXPECT_EQ(Box(s->GetRect(TDrawSpec(), 0)), Box(TRect(99, 58, 115, 74)));
  EXPECT_EQ(s->mDrawSpec.mFlags, static_cast<uint32_t>(TDrawSpec::kUseCenter));
  EXPECT_EQ(s->mDrawSpec.mCenter.x, 1.0f);
  EXPECT_EQ(s->mDrawSpec.mCenter.y, 2.0f);
}

// Records what the window script would register.
struct TRecordingScript {
  bool AddSpriteType(const str& name, int classId) {
    mName = name;
    mClassId = classId;
    return true;
  }
  str mName;
  int mClassId = 0;
};

TEST_F(AnimatedSpriteTest, TheWindowScriptMakesItByNumberUnderAnimatedSprite) {
  TRecordingScript script;
  EXPECT_TRUE(jxRegisterAnimatedSpriteType(script));
  EXPECT_EQ(script.mName, "AnimatedSprite");
  EXPECT_EQ(script.mClassId, TAnimatedSprite::ClassId());
  const std::shared_ptr<TSprite> made = TSprite::CreateFromId(script.mClassId);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTypeName(), "TAnimatedSprite");
  EXPECT_EQ(made->mLayer, 0);
  EXPECT_TRUE(made->IsKindOf(TSprite::ClassId()));
  EXPECT_TRUE(made->_IsKindOf(TAnimatedSprite::ClassId()));
  ASSERT_NE(made->GetCast<TAnimatedSprite>(), nullptr);
  EXPECT_EQ(TSprite::Create(0)->GetCast<TAnimatedSprite>(), nullptr);
  // Given its texture through the base, as the style's "image" does.
  made->SetTexture(mWalk);
  EXPECT_EQ(made->GetCast<TAnimatedSprite>()->GetNumFrames(), 8);
}

TEST_F(AnimatedSpriteTest, ASpriteMadeInAScreenFilePlaysItsTimeline) {
  TManualTimeScope clock(1000);
  TWindowManager* wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  struct TRelease {
    ~TRelease() { TEngineServices::Get().mWindowManager.Clear(); }
  } release;
  auto* script = new TWindowScript();
  wm->AttachWindowScript(script);
  std::ifstream file(jxtest::jxScreenFixtureDir() / "anim_sprites.lua");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(script->DoLuaString(str(text.c_str())), 0);
  const std::shared_ptr<TSprite> root = script->GetRootSprite();
  ASSERT_NE(root, nullptr);
  std::shared_ptr<TSprite> walkerSprite = root->GetChildSprite(str("walker"), 1);
  std::shared_ptr<TSprite> stillSprite = root->GetChildSprite(str("still"), 1);
  ASSERT_NE(walkerSprite, nullptr);
  ASSERT_NE(stillSprite, nullptr);
  const auto walker = walkerSprite->GetCast<TAnimatedSprite>();
  const auto still = stillSprite->GetCast<TAnimatedSprite>();
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(walker->GetNumFrames(), 8) << "the style's image is the animated texture";
  still->SetCurrentFrame(5);
  walker->Play(str("walk"));
  // Frames 0, 1, 2 at 50 ms each, drawn through the script's root sprite;
  // the still sprite keeps frame 5 on the same texture meanwhile.
  for (auto [ms, frame] : std::vector<std::pair<int, int>>{{0, 0}, {49, 0}, {50, 1}, {100, 2}, {300, 2}}) {
    clock.SetMs(1000 + ms);
    Frame([&] { root->Draw(TDrawSpec(), -1); });
    EXPECT_EQ(ShownFrame(static_cast<uint32_t>(40 - frame + 4), static_cast<uint32_t>(40 - frame + 4)), frame)
        << ms << " ms";
    EXPECT_EQ(ShownFrame(140 - 5 + 4, 40 - 5 + 4), 5) << ms << " ms";
  }
}

}  // namespace
