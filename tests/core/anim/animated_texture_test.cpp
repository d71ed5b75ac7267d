// Animated textures from description files: naming, options, the default
// timeline, frame selection, drawing on Mesa (registration point, alpha),
// switching to another texture's timeline, and descriptions from writable
// folders playing without their Lua. The backing image's texels are
// coloured by their position: red 4x, green 4y.
#include "core/anim/animated_texture.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/anim/2d_animation_instance.h"
#include "core/anim/animation_instance.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "host/timesource.h"
#include "support/anim_writer.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;

// A description with three 16 x 16 frames side by side.
std::string Description(const std::string& image = "walk.png", const std::string& extra = "",
                        const std::string& source = "walk.psd", const std::string& frameNames = "") {
  std::string frames;
  for (int i = 0; i < 3; ++i)
    frames += "<frame x=\"" + std::to_string(i * 16) + "\" y=\"0\" w=\"16\" h=\"16\" regx=\"10\" regy=\"" +
              std::to_string(i) + "\"" + (frameNames.empty() ? "" : " name=\"" + frameNames + std::to_string(i) + ".png\"") +
              "/>";
  return "<seq name=\"walk\" source=\"" + source + "\"><img name=\"" + image + "\"/><framelist>" + frames +
         "</framelist>" + extra + "</seq>";
}

uint8_t Channel(uint32_t rgba, int shift) { return static_cast<uint8_t>((rgba >> shift) & 0xFF); }

class AnimatedTextureTest : public TextureFilesTest {
 protected:
  void SetUp() override {
    TextureFilesTest::SetUp();
    Add("walk.png", jxtestimg::GradientPng());
  }
  void DrawAt(const std::shared_ptr<TTexture>& t, float x, float y, float alpha = 1.0f) {
    TRenderer* r = Renderer();
    ClearScreen(0, 0, 0, 1);
    ASSERT_TRUE(r->BeginDraw());
    ASSERT_TRUE(r->Begin2d());
    t->DrawSprite(x, y, alpha, 1.0f, 0.0f, 0);
    r->End2d();
    r->EndDraw(false);
  }
};

TEST_F(AnimatedTextureTest, Naming) {
  Add("walk.ani", "aniF");
  EXPECT_EQ(TAnimatedTexture::Find(str("walk")), "walk.ani");
  Add("walk.xml", Description());
  EXPECT_EQ(TAnimatedTexture::Find(str("walk")), "walk.xml");
  EXPECT_EQ(TAnimatedTexture::Find(str("Walk.XML?norotate")), "walk.xml?norotate");
  EXPECT_EQ(TAnimatedTexture::Find(str("walk.ani")), "walk.ani");
  EXPECT_EQ(TAnimatedTexture::Find(str("run")), "");

  const auto a = TAnimatedTexture::Get(str("walk"), true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(TAnimatedTexture::Get(str("Walk.xml"), false), a);
  EXPECT_EQ(a->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(a->GetNumFrames(), 3);
  // Through the asset manager's loader as well.
  jxRegisterAnimationLoaders();
  EXPECT_EQ(mManager.LoadAsset(str("walk.xml"), false, true), a);

  TDbgCapture log;
  EXPECT_EQ(TAnimatedTexture::Get(str("walk?mask=missing.png"), true), nullptr);
  EXPECT_TRUE(log.Contains("the mask image missing.png does not exist"));
  EXPECT_TRUE(a->IsNoRotate() == false);
}

// ".anm" descriptions are read only while "animreadoldscript" is on; a
// change of the setting holds from the next description read on, after
// descriptions were read with the old value, both ways.
TEST_F(AnimatedTextureTest, OldDescriptionsFollowTheSettingWhenItChanges) {
  struct TReadOldOff {
    ~TReadOldOff() { TConfig::Set(str("animreadoldscript"), str("0")); }
  } off;
  jxtest::TAnimSpec spec;
  spec.frames.resize(2);
  spec.frames[1].x = 8;
  Add("old.anm", jxtest::AnmFile(spec, 2));
  const struct {
    const char* readOld;
    int32_t state;
  } steps[] = {{"0", TAsset::kLoadFailed}, {"1", TAsset::kLoaded}, {"0", TAsset::kLoadFailed}};
  for (const auto& s : steps) {
    TConfig::Set(str("animreadoldscript"), str(s.readOld));
    TDbgCapture log;
    const auto t = TAnimatedTexture::InternalNew(str("old.anm"), true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetLoadState(), s.state) << "animreadoldscript " << s.readOld;
    if (s.state == TAsset::kLoaded)
      EXPECT_EQ(t->GetNumFrames(), 2);
    else
      EXPECT_TRUE(log.Contains("no reader for old.anm"));
  }
}

TEST_F(AnimatedTextureTest, ImageOverrideAndFrameNames) {
  Add("walk.xml", Description());
  Add("walk2.png", jxtestimg::GradientPng(48));
  Add("run.xml", Description());
  const auto other = TAnimatedTexture::Get(str("walk?image=walk2.png"), true);
  const auto plain = TAnimatedTexture::Get(str("run"), true);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(other->GetData().mBacking, nullptr);
  EXPECT_EQ(other->GetData().mBacking->GetWidth(), 48u);
  EXPECT_EQ(other->GetData().mImage, "walk2.png?image=walk2.png");
  EXPECT_EQ(plain->GetData().mImage, "walk.png");
  ASSERT_NE(plain->GetData().mBacking, nullptr);
  EXPECT_EQ(plain->GetData().mBacking->GetWidth(), 64u);

  Add("anims/walk.png", jxtestimg::GradientPng());
  Add("named.xml", Description("walk.png", "", "anims/walk.psd", "walk:0"));
  const auto named = TAnimatedTexture::Get(str("named?useframename"), true);
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(named->GetData().mFrameTextures.size(), 3u);
  EXPECT_EQ(named->GetData().mFrameTextures[1]->GetName(), "anims/walk/01");
  EXPECT_EQ(named->GetData().mFrames[1].mName, "walk/01.png");
}

// The frames a texture finds ready-made are those of its own full name: the
// same description under "image=" cuts its frames from that image even when
// the plain name's frames exist already.
TEST_F(AnimatedTextureTest, AnImageOptionCutsItsOwnFramesWhenThePlainNamesExist) {
  Add("walk.png", jxtestimg::SolidPng(128, 16, 0xFF0000FFu));
  Add("img2.png", jxtestimg::SolidPng(32, 16, 0x0000FFFFu));
  Add("walk.xml", Description());
  const auto walk = TAnimatedTexture::Get(str("walk"), true);
  ASSERT_NE(walk, nullptr);
  const auto other = TAnimatedTexture::Get(str("walk?image=img2.png"), true);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, walk);
  ASSERT_NE(walk->GetData().mBacking, nullptr);
  EXPECT_EQ(walk->GetData().mBacking->GetWidth(), 128u);
  ASSERT_NE(other->GetData().mBacking, nullptr) << "img2.png was loaded, not skipped for walk's frames";
  EXPECT_EQ(other->GetData().mBacking->GetWidth(), 32u);
  ASSERT_EQ(other->GetData().mFrameTextures.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(other->GetData().mFrameTextures[i], walk->GetData().mFrameTextures[i]) << i;
  // Frame 0 (registration point 10, 0) drawn at (100, 100): img2's blue.
  DrawAt(other, 100, 100);
  EXPECT_EQ(Pixel(95, 105), 0x0000FFFFu);
  DrawAt(walk, 100, 100);
  EXPECT_EQ(Pixel(95, 105), 0xFF0000FFu);
}

TEST_F(AnimatedTextureTest, DefaultTimelineAndCurrentFrame) {
  Add("walk.xml", Description());
  const auto t = TAnimatedTexture::Get(str("walk"), false);
  ASSERT_NE(t, nullptr);
  const auto main = t->Get2dAnimation(str("main"));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetDefaultFrameTime(), 50u);
  ASSERT_EQ(main->GetKeyFrames().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(main->GetKeyFrames()[static_cast<size_t>(i)].mFrame, i);
    EXPECT_EQ(main->GetFrameTime(main->GetKeyFrames()[static_cast<size_t>(i)], -2), 50u);
  }
  EXPECT_EQ(main->GetTexture(), t);
  EXPECT_EQ(t->Get2dAnimation(str("none")), nullptr);

  EXPECT_EQ(t->GetCurrentFrame(), 0);
  t->SetCurrentFrame(2);
  EXPECT_EQ(t->GetCurrentFrame(), 2);
  t->SetCurrentFrame(3);
  EXPECT_EQ(t->GetCurrentFrame(), 2);
  t->SetCurrentFrame(-2);
  EXPECT_EQ(t->GetCurrentFrame(), 2);
  EXPECT_EQ(t->GetWidth(), 16u);
  t->SetCurrentFrame(-1);
  EXPECT_EQ(t->GetCurrentFrame(), -1);
  EXPECT_EQ(t->GetWidth(), 0u);
  EXPECT_EQ(t->GetCurrentFrameTexture(), nullptr);
  EXPECT_EQ(t->GetRegistrationPoint(1).y, 1);
  TDbgCapture log;
  EXPECT_EQ(t->GetRegistrationPoint(7).x, 0);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AnimatedTextureTest, TheRegistrationPointLandsOnThePositionWithTheFramesAlpha) {
  Add("walk.xml", "<seq><img name=\"walk.png\"/><framelist>"
                  "<frame x=\"0\" y=\"0\" w=\"32\" h=\"32\" regx=\"10\" regy=\"20\"/>"
                  "<frame x=\"48\" y=\"0\" w=\"16\" h=\"16\" regx=\"0\" regy=\"0\" alpha=\"0.5\"/>"
                  "</framelist></seq>");
  const auto t = TAnimatedTexture::Get(str("walk"), true);
  ASSERT_NE(t, nullptr);
  DrawAt(t, 100, 100);
  for (auto [dx, dy] : {std::pair{0, 0}, std::pair{5, -3}, std::pair{-10, -20}}) {
    const uint32_t p = Pixel(static_cast<uint32_t>(100 + dx), static_cast<uint32_t>(100 + dy));
    EXPECT_NEAR(Channel(p, 24), (10 + dx) * 4, 4) << dx << "," << dy;
    EXPECT_NEAR(Channel(p, 16), (20 + dy) * 4, 4) << dx << "," << dy;
  }
  EXPECT_EQ(Pixel(89, 79), 0x000000FFu);  // left of and above the frame

  // Frame alpha 0.5 under sprite alpha 0.5: a quarter of texel (52, 4).
  t->SetCurrentFrame(1);
  DrawAt(t, 100, 100, 0.5f);
  EXPECT_NEAR(Channel(Pixel(104, 104), 24), 52 * 4 / 4, 3);
  EXPECT_NEAR(Channel(Pixel(104, 104), 8), 0x80 / 4, 3);

  // Hidden, and loaded with "proxyload": nothing is drawn.
  t->SetCurrentFrame(-1);
  DrawAt(t, 100, 100);
  EXPECT_EQ(Pixel(100, 100), 0x000000FFu);
  const auto proxyOnly = TAnimatedTexture::Get(str("walk?proxyload"), false);
  ASSERT_NE(proxyOnly, nullptr);
  DrawAt(proxyOnly, 100, 100);
  EXPECT_EQ(Pixel(100, 100), 0x000000FFu);
  EXPECT_EQ(proxyOnly->GetNumFrames(), 2);
}

lua_State* sState = nullptr;

TEST_F(AnimatedTextureTest, SwitchingToAnotherTexturesTimelineHandsItOverOnce) {
  TManualTimeScope clock(0);
  Add("walk.xml", Description("walk.png", "<timeline name=\"go\" frametime=\"50\"><keyframe frame=\"1\"/>"
                                          "<keyframe switchtotimeline=\"other.xml&lt;run&gt;\"/></timeline>"));
  Add("other.xml", Description("walk.png", "<timeline name=\"run\" frametime=\"50\"><keyframe frame=\"3\" time=\"500\"/></timeline>"));
  const auto walk = TAnimatedTexture::Get(str("walk"), true);
  ASSERT_NE(walk, nullptr);
  auto instance = T2dAnimationInstance::Create(walk->Get2dAnimation(str("go")), nullptr);
  instance->Update();
  EXPECT_EQ(instance->GetCurrentFrame(), 0);
  EXPECT_EQ(instance->GetNewTexture(), nullptr);
  clock.SetMs(50);
  instance->Update();
  EXPECT_EQ(instance->GetCurrentFrame(), 2);
  const auto other = instance->GetNewTexture();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetName(), "other.xml");
  EXPECT_EQ(instance->GetNewTexture(), nullptr);
  EXPECT_EQ(instance->GetTimeline()->GetName(), "run");
}

TEST_F(AnimatedTextureTest, ADescriptionFromTheCacheFolderPlaysWithoutItsLua) {
  TManualTimeScope clock(0);
  sState = luaL_newstate();
  TEngineServices::Get().GetLifecycleHooks().windowScriptState = [] { return sState; };
  mkdir("home", 0700);
  mkdir("home/cache", 0700);
  TFile::SetUserDataDirs((mRoot + "/home/user").c_str(), (mRoot + "/home/common").c_str(), "",
                         (mRoot + "/home/cache").c_str());
  const std::string lua = "<timeline frametime=\"50\"><keyframe frame=\"1\"/><keyframe lua=\"ran = true\"/>"
                          "<keyframe frame=\"3\"/></timeline>";
  jxTestWriteFile("home/cache/cached.xml", Description("walk.png", lua));
  Add("bundled.xml", Description("walk.png", lua));

  TDbgCapture log;
  const auto cached = TAnimatedTexture::Get(str("cache:cached.xml"), true);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(log.Count("its Lua keyframes and script are ignored"), 1u);
  auto instance = T2dAnimationInstance::Create(cached->Get2dAnimation(str("main")), nullptr);
  instance->Update();
  clock.SetMs(50);
  instance->Update();
  EXPECT_EQ(instance->GetCurrentFrame(), 2);
  lua_getglobal(sState, "ran");
  EXPECT_TRUE(lua_isnil(sState, -1));
  lua_pop(sState, 1);

  // The same description from the bundle runs it.
  const auto bundled = TAnimatedTexture::Get(str("bundled"), true);
  ASSERT_NE(bundled, nullptr);
  auto played = T2dAnimationInstance::Create(bundled->Get2dAnimation(str("main")), nullptr);
  played->Update();
  clock.SetMs(100);
  played->Update();
  lua_getglobal(sState, "ran");
  EXPECT_TRUE(lua_toboolean(sState, -1));
  lua_pop(sState, 1);

  instance.reset();
  played.reset();
  TEngineServices::Get().GetLifecycleHooks().windowScriptState = nullptr;
  lua_close(sState);
  sState = nullptr;
  TFile::SetUserDataDirs("", "", "", "");
}

}  // namespace
