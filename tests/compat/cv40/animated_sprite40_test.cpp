// The legacy animated sprite on a running platform whose task list the test
// steps under a manual clock: scripts played as coroutines, pausing through
// the sprite tree, fades, closures, Die from inside the coroutine, and the
// bounds taken about the mirrored registration point.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "compat/cv40/animated_sprite40.h"
#include "core/bootstrapper.h"
#include "base/debug.h"
#include "core/lua/script.h"
#include "core/platform.h"
#include "host/timesource.h"
#include "support/app_sandbox.h"

namespace {

using namespace CV52;
using namespace CV40;

class AnimatedSprite40 : public testing::Test {
 protected:
  void SetUp() override {
    mSandbox.emplace("jxsprite40", TAppSandbox::InfoPlist("org.test.sprite40"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    mBoot.AssembleServices();
    ASSERT_NE(TPlatform::GetInstance(), nullptr);
  }
  void TearDown() override {
    mBoot.DestroyServices();
    mSandbox.reset();
  }

  // One pass of the platform's task list, `ms` after the previous one.
  void Frame(int ms) {
    mClock.AdvanceMs(ms);
    TPlatform::GetInstance()->GetTaskList()->DoAll(TTask::kUpdateContext);
  }

  // A sprite whose state defines the given Lua text.
  static std::shared_ptr<TAnimatedSprite40> Scripted(const char* lua) {
    auto sprite = std::make_shared<TAnimatedSprite40>(0);
    EXPECT_EQ(sprite->GetScript()->DoLuaString(str(lua)), 0) << lua;
    return sprite;
  }

  TManualTimeScope mClock{50000};
  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
};

TEST_F(AnimatedSprite40, DoAnimShowsEachFrameForItsDelayThenStops) {
  auto sprite = Scripted("function DoAnim() delay(100); frames{1,2,3} end");
  sprite->Play(str("DoAnim"));
  EXPECT_TRUE(sprite->IsPlaying(0));
  // The frame shown at every 10 ms step for 320 ms.
  std::vector<int> seen;
  for (int t = 0; t < 32; ++t) {
    seen.push_back(sprite->GetCurrentFrame());
    Frame(10);
  }
  for (int t = 0; t < 32; ++t) EXPECT_EQ(seen[t], t < 10 ? 0 : t < 20 ? 1 : 2) << "at " << t * 10 << " ms";
  EXPECT_FALSE(sprite->IsPlaying(0));
  EXPECT_EQ(sprite->GetCurrentFrame(), 2);
  EXPECT_EQ(sprite->GetNumFrames(), 1) << "without a texture";
}

TEST_F(AnimatedSprite40, PlayingWhatIsNoFunctionIsLoggedAndPlaysNothing) {
  TDbgCapture log;
  auto bare = std::make_shared<TAnimatedSprite40>(0);
  bare->Play(str("DoAnim"));  // no script and no texture: nothing at all
  EXPECT_EQ(bare->GetData().mScript, nullptr);
  EXPECT_FALSE(bare->IsPlaying(-1));

  auto sprite = Scripted("NotAFunction = 3");
  for (const char* name : {"Missing", "NotAFunction"}) {
    log.Clear();
    sprite->Play(str(name));
    EXPECT_EQ(log.Count("no such anim"), 1u) << name;
    EXPECT_TRUE(log.Contains(std::string("Play(") + name + ")")) << name;
    EXPECT_FALSE(sprite->IsPlaying(0));
  }
  // A Lua error while starting names the sprite's Play and the Lua text.
  auto failing = Scripted("function Boom() error('kaboom') end");
  log.Clear();
  failing->Play(str("Boom"));
  EXPECT_TRUE(log.Contains("::Play: lua_resume [2] error:"));
  EXPECT_TRUE(log.Contains("kaboom"));
  EXPECT_FALSE(failing->IsPlaying(0));
}

TEST_F(AnimatedSprite40, PauseReachesEveryPlayingDescendantAndResumesAfterOneMs) {
  const char* lua = "function DoAnim() delay(10); loop(1000, {1,2}) end";
  auto parent = Scripted(lua);
  auto child = Scripted(lua);
  auto grandchild = Scripted(lua);
  auto idle = std::make_shared<TAnimatedSprite40>(0);  // never plays
  auto underIdle = Scripted(lua);
  parent->AddChild(child);
  child->AddChild(grandchild);
  parent->AddChild(idle);
  idle->AddChild(underIdle);
  for (auto* s : {parent.get(), child.get(), grandchild.get(), underIdle.get()}) s->Play(str("DoAnim"));

  auto frames = [&] {
    return std::vector<int>{parent->GetCurrentFrame(), child->GetCurrentFrame(), grandchild->GetCurrentFrame(),
                            underIdle->GetCurrentFrame()};
  };
  parent->Pause(true, -1);
  const std::vector<int> before = frames();
  Frame(10);
  const std::vector<int> after = frames();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_NE(after[3], before[3]) << "an idle sprite passes nothing to its children";
  EXPECT_TRUE(parent->IsPlaying(0)) << "a paused coroutine still waits to go on";

  // Resumed, each goes on 1 ms later.
  parent->Pause(false, -1);
  Frame(1);
  const std::vector<int> resumed = frames();
  EXPECT_NE(resumed[0], after[0]);
  EXPECT_NE(resumed[1], after[1]);
  EXPECT_NE(resumed[2], after[2]);

  // Depth 1 reaches the children but not the grandchild.
  parent->Pause(true, 1);
  const std::vector<int> b1 = frames();
  Frame(10);
  const std::vector<int> a1 = frames();
  EXPECT_EQ(a1[0], b1[0]);
  EXPECT_EQ(a1[1], b1[1]);
  EXPECT_NE(a1[2], b1[2]);

  // A parent without a coroutine changes nothing, not even below it.
  idle->Pause(true, -1);
  const std::vector<int> b2 = frames();
  Frame(10);
  EXPECT_NE(frames()[3], b2[3]);
  // After Die the parent has none either.
  parent->Pause(false, -1);
  Frame(1);
  parent->Die();
  parent->Pause(true, -1);
  const std::vector<int> b3 = frames();
  Frame(10);
  EXPECT_NE(frames()[1], b3[1]);
  EXPECT_FALSE(parent->IsPlaying(0));
  EXPECT_TRUE(parent->IsPlaying(-1)) << "its children still play";
}

TEST_F(AnimatedSprite40, FadeoutLowersAlphaByAQuarterEachFrameToZero) {
  auto sprite = Scripted("function DoAnim() setAlpha(1); fadeout(4); frames{1,1,1,1}; frames{1} end");
  sprite->Play(str("DoAnim"));
  std::vector<float> alphas{sprite->mDrawSpec.mAlpha};
  for (int i = 0; i < 4; ++i) {
    Frame(16);
    alphas.push_back(sprite->mDrawSpec.mAlpha);
  }
  EXPECT_EQ(alphas, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f}));
  EXPECT_EQ(sprite->GetData().mScript->GetGlobalNumber(str("alphacount")), 0.0) << "the fade ended";
  EXPECT_EQ(sprite->GetData().mScript->GetGlobalNumber(str("alpha")), 0.0);
}

// A wait the script asks for is a number of any size: below 0 and NaN wait
// no time, beyond 2^31 ms as good as for ever, and what is not a number
// waits until resumed.
TEST_F(AnimatedSprite40, HostileWaitsAreClamped) {
  const struct {
    const char* ms;
    int frame;  // after three passes 10 ms apart
  } cases[] = {{"1e9", 1}, {"-1", 2}, {"1e30", 1}, {"0/0", 2}, {"-1/0", 2}, {"'many'", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    auto sprite = Scripted((std::string("function DoAnim() SetCurrentFrame(1); pause(") + c.ms +
                            "); SetCurrentFrame(2) end").c_str());
    sprite->Play(str("DoAnim"));
    for (int i = 0; i < 3; ++i) Frame(10);
    EXPECT_EQ(sprite->GetCurrentFrame(), c.frame);
    EXPECT_EQ(sprite->IsPlaying(0), c.frame == 1);
  }
}

TEST_F(AnimatedSprite40, RandomAndClosures) {
  auto sprite = Scripted(
      "eq = random(5, 5)\n"
      "lo, hi = 100, 0\n"
      "for i = 1, 200 do local r = random(5, 8); if r < lo then lo = r end; if r > hi then hi = r end end\n"
      "first = GetClosure(function(x, y) return x + y end, 1, 2)\n"
      "early = first()\n"
      "second = GetClosure(function(x, y) return x * y end, 3, 4)\n"
      "a, b = first(), second()\n"
      "latest = args[1]\n");
  TScript* s = sprite->GetScript();
  EXPECT_EQ(s->GetGlobalNumber(str("eq")), 5.0);
  EXPECT_GE(s->GetGlobalNumber(str("lo")), 5.0);
  EXPECT_LE(s->GetGlobalNumber(str("hi")), 7.0);
  EXPECT_EQ(sprite->Random(9, 9), 9u);
  EXPECT_EQ(s->GetGlobalNumber(str("early")), 3.0);
  EXPECT_EQ(s->GetGlobalNumber(str("a")), 3.0) << "the second closure left the first one's arguments alone";
  EXPECT_EQ(s->GetGlobalNumber(str("b")), 12.0);
  EXPECT_EQ(s->GetGlobalNumber(str("latest")), 3.0);
}

TEST_F(AnimatedSprite40, DieInsideTheCoroutineRetiresItsTasksWithoutDeletingThem) {
  auto sprite = Scripted("function DoAnim() frames{2}; die(); SetCurrentFrame(4); frames{6} end");
  sprite->Play(str("DoAnim"));
  EXPECT_EQ(sprite->GetCurrentFrame(), 1);
  Frame(16);  // die() runs inside the task list's pass, inside the coroutine
  EXPECT_EQ(sprite->GetData().mThread, nullptr);
  EXPECT_EQ(sprite->GetData().mScript, nullptr);
  EXPECT_NE(sprite->GetData().mRetiredThread, nullptr);
  EXPECT_NE(sprite->GetData().mRetiredScript, nullptr);
  EXPECT_EQ(sprite->GetCurrentFrame(), 5) << "the coroutine ran to its next wait";
  EXPECT_FALSE(sprite->IsPlaying(0));
  for (int i = 0; i < 5; ++i) Frame(16);
  EXPECT_EQ(sprite->GetCurrentFrame(), 5) << "retired tasks never run again";
  // A new script deletes the retired ones; destroying the sprite the rest.
  sprite->GetScript()->DoLuaString(str("function DoAnim() frames{1} end"));
  sprite->Play(str("DoAnim"));
  EXPECT_TRUE(sprite->IsPlaying(0));
  sprite.reset();
  Frame(16);
}

TEST_F(AnimatedSprite40, RemoveSpriteFromItsOwnCoroutineKeepsItAliveUntilThePassEnds) {
  auto parent = std::make_shared<TAnimatedSprite40>(0);
  std::weak_ptr<TAnimatedSprite40> weak;
  {
    auto child = Scripted("function DoAnim() frames{1}; RemoveSprite(); frames{2} end");
    parent->AddChild(child);
    weak = child;
    child->Play(str("DoAnim"));
  }
  Frame(16);
  EXPECT_TRUE(parent->mChildren.empty());
  Frame(16);
  EXPECT_TRUE(weak.expired());
}

TEST_F(AnimatedSprite40, GetRectCentresOnTheMirroredRegistrationPoint) {
  auto texture = std::make_shared<TAnimatedTexture40>();
  TAnimationFrame f;
  f.mWidth = 40;
  f.mHeight = 30;
  f.mRegX = 5;
  f.mRegY = 10;
  texture->EditData().AddFrame(f);
  TAnimationFrame other;
  other.mWidth = 8;
  other.mHeight = 8;
  texture->EditData().AddFrame(other);
  texture->SetCurrentFrame(1);  // what another sprite left on the shared texture

  auto sprite = std::make_shared<TAnimatedSprite40>(0);
  sprite->SetTexture(texture);
  EXPECT_EQ(sprite->GetAnimTexture(), texture);
  EXPECT_EQ(sprite->GetNumFrames(), 2);
  sprite->SetCurrentFrame(0);
  sprite->mDrawSpec.mFlags = TDrawSpec::kMirrorX;
  const TRect r = sprite->GetRect(TDrawSpec(), 0);
  EXPECT_EQ(sprite->mDrawSpec.mCenter.x, 35.0f);
  EXPECT_EQ(sprite->mDrawSpec.mCenter.y, 10.0f);
  EXPECT_EQ(sprite->mDrawSpec.mFlags & TDrawSpec::kUseCenter, 0u);
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 30);
  EXPECT_EQ(texture->GetCurrentFrame(), 0);

  // A sprite whose texture is not a legacy animated one has no animation.
  sprite->SetTexture(nullptr);
  EXPECT_EQ(sprite->GetAnimTexture(), nullptr);
  EXPECT_TRUE(sprite->IsKindOf(TAnimatedSprite40::ClassId()));
  EXPECT_TRUE(sprite->IsKindOf(TSprite::ClassId()));
}

TEST_F(AnimatedSprite40, ClockStaticHoldsAClockNotStarted) {
  TClockStatic holder;
  ASSERT_NE(holder.mClock, nullptr);
  mClock.AdvanceMs(100);
  EXPECT_EQ(holder.mClock->GetTime(), 0u);
}

}  // namespace
