// State animations: the generated "DoAnim" text compared whole under a
// seeded platform generator (frame lists, the endless form, the shared
// fudge), plays that end or run on under the stepped task list, an
// animation that cannot load, the animation's own script, the Lua state
// kept across animation changes, and rectangles and drawing about the
// registration point.
#include <gtest/gtest.h>
#include <lua5.1/lua.h>

#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "base/debug.h"
#include "core/lua/script.h"
#include "core/task.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay_fixture.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kGreen;
using gameplaytest::GameplayTest;

class WeddingStateAnim : public GameplayTest {
 protected:
  // The delay the next generated script uses with this fudge: the platform
  // generator's next draw, read from a copy.
  static int NextDelay(int frameTime, int fudge) {
    TRandom copy = *TEngineServices::Get().GetSharedRandom();
    return frameTime + fudge + static_cast<int>(copy.Rand32() & 3) - 2;
  }
  static std::string Header(int delay) { return "function DoAnim()\n    delay(" + std::to_string(delay) + ");\n"; }
  // Steps the clock and runs the platform's tasks, 10 ms at a time, until
  // `done` or 5 s of game time.
  template <class F>
  bool RunUntil(F done) {
    for (int t = 0; t < 500; ++t) {
      if (done()) return true;
      mClock.AdvanceMs(10);
      TEngineServices::Get().GetTaskList()->DoAll(TTask::kUpdateContext);
    }
    return done();
  }
  // Marks the figure's Lua state; a new state has no mark.
  static void Mark(TWeddingStateAnim& anim) {
    lua_State* L = anim.GetData().mScript->GetOwnState();
    lua_pushboolean(L, 1);
    lua_setglobal(L, "stateMark");
  }
  static bool Marked(TWeddingStateAnim& anim) {
    lua_State* L = anim.GetData().mScript->GetOwnState();
    lua_getglobal(L, "stateMark");
    const bool marked = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return marked;
  }
  std::shared_ptr<TWeddingStateAnim> Three() {
    auto anim = TWeddingStateAnim::Create(0);
    anim->AddState(str("anims/three.xml"));
    return anim;
  }
};

TEST_F(WeddingStateAnim, GeneratedScriptsListTheFramesAndShareOneFudge) {
  auto anim = Three();
  EXPECT_EQ(anim->mStates.size(), 1u);
  EXPECT_EQ(anim->mStates[0], str("anims/three")) << "\".xml\" removed";
  EXPECT_EQ(anim->mFrameTime, 60);
  EXPECT_TRUE(anim->IsDone()) << "idle after construction";
  EXPECT_EQ(anim->GetCurRef(), nullptr);

  struct SCase {
    const char* name;
    int fudge;
    std::function<void()> play;
    std::string list;  // between the delay line and "end\n"
  };
  const std::vector<SCase> cases = {
      {"twice", -10, [&] { anim->PlayState(0, 2); }, "    frames{1,2,3,1,2,3};\n"},
      {"forever", -5, [&] { anim->PlayStateInfinite(0); }, " repeat       frames{1,2,3};\n until false; "},
      {"no times", 0, [&] { anim->PlayState(0, 0); }, "    frames{};\n"},
      {"once", 5, [&] { anim->PlayState(0, 1); }, "    frames{1,2,3};\n"},
      {"three times", 10, [&] { anim->PlayState(0, 3); }, "    frames{1,2,3,1,2,3,1,2,3};\n"},
      {"again from -10", -10, [&] { anim->PlayState(0, 1); }, "    frames{1,2,3};\n"},
  };
  for (const SCase& c : cases) {
    const int delay = NextDelay(60, c.fudge);
    c.play();
    EXPECT_EQ(std::string(anim->GetAnimScriptText().get_utf8()), Header(delay) + c.list + "end\n") << c.name;
    EXPECT_GE(delay, 48);
    EXPECT_LE(delay, 71);
    ASSERT_NE(anim->GetCurRef(), nullptr) << c.name;
    EXPECT_EQ(anim->GetNumFrames(7), 3);
  }
  // The owner's frame time moves the delay; a state with no frames (no
  // animation loaded yet) writes only the header, the delay and "end".
  auto bare = TWeddingStateAnim::Create(0);
  bare->mFrameTime = 50;
  const int delay = NextDelay(50, -5);
  EXPECT_EQ(std::string(bare->SetAnimScript().get_utf8()), Header(delay) + "end\n");
}

TEST_F(WeddingStateAnim, AFinitePlayEndsOnItsLastFrameAndAnEndlessOneRunsUntilStopped) {
  auto anim = Three();
  anim->PlayState(0, 0);
  EXPECT_TRUE(anim->IsDone()) << "an empty list ends at once";

  anim->PlayState(0, 2);
  EXPECT_FALSE(anim->IsDone());
  std::vector<int> frames;
  EXPECT_TRUE(RunUntil([&] {
    if (frames.empty() || frames.back() != anim->GetCurrentFrame()) frames.push_back(anim->GetCurrentFrame());
    return anim->IsDone();
  }));
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(anim->GetCurrentFrame(), 2) << "ends on the last frame";

  anim->PlayStateInfinite(0);
  EXPECT_FALSE(RunUntil([&] { return anim->IsDone(); })) << "still running after 5 s";
  anim->Stop();
  EXPECT_TRUE(anim->IsDone());

  // A parent is not done while a child state animation plays.
  auto parent = TWeddingStateAnim::Create(0);
  parent->AddChild(anim);
  anim->PlayStateInfinite(0);
  EXPECT_FALSE(parent->IsDone());
  anim->Stop();
  EXPECT_TRUE(parent->IsDone());
}

// Generated scripts and a texture's default script only define DoAnim, so
// an animation change keeps the state they ran in; a texture's own script
// could leave anything behind, so the change after one makes a new state.
TEST_F(WeddingStateAnim, AnAnimationChangeKeepsTheLuaStateUntilAScriptOfItsOwnRan) {
  auto anim = TWeddingStateAnim::Create(0);
  anim->AddState(str("anims/three.xml"));
  anim->AddState(str("anims/scripted.xml"));
  anim->PlayState(0, 1);
  Mark(*anim);
  anim->PlayStateInfinite(0);
  EXPECT_TRUE(Marked(*anim));
  anim->Stop();
  EXPECT_TRUE(anim->IsDone()) << "stopped on the state kept";
  EXPECT_TRUE(Marked(*anim));
  anim->PlayState(0, 2);
  EXPECT_TRUE(Marked(*anim));
  std::vector<int> frames;
  EXPECT_TRUE(RunUntil([&] {
    if (frames.empty() || frames.back() != anim->GetCurrentFrame()) frames.push_back(anim->GetCurrentFrame());
    return anim->IsDone();
  }));
  EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 0, 1, 2})) << "the kept state plays the new animation whole";

  // To the scripted texture: its script is not run yet (a new state runs
  // the texture the sprite had before the change).
  anim->PlayState(1, 1);
  EXPECT_TRUE(Marked(*anim));
  // Away from it: the new state runs its script...
  anim->PlayState(0, 1);
  EXPECT_FALSE(Marked(*anim));
  Mark(*anim);
  // ...so the next change makes a new state again, after which the plain
  // texture's state is kept.
  anim->PlayState(0, 1);
  EXPECT_FALSE(Marked(*anim));
  Mark(*anim);
  anim->PlayState(0, 1);
  EXPECT_TRUE(Marked(*anim));

  // The animation's own script, when asked for, taints the state too.
  anim->mUseAnimScript = true;
  anim->PlayState(1, 1);
  EXPECT_TRUE(Marked(*anim));
  anim->PlayState(1, 1);
  EXPECT_FALSE(Marked(*anim));
  EXPECT_TRUE(RunUntil([&] { return anim->IsDone(); }));
  EXPECT_EQ(anim->GetCurrentFrame(), 1) << "its own DoAnim shows frame 2 only";
}

TEST_F(WeddingStateAnim, AnAnimationThatCannotLoadLeavesTheSpriteIdle) {
  TDbgCapture log;
  auto anim = TWeddingStateAnim::Create(0);
  anim->AddState(str("anims/missing.xml"));
  anim->PlayStateInfinite(0);
  EXPECT_TRUE(anim->IsDone());
  EXPECT_EQ(anim->mTexture, nullptr);
  EXPECT_EQ(anim->GetCurRef(), nullptr);
  EXPECT_TRUE(anim->GetAnimScriptText().empty()) << "no script written";
  // The shared fudge was not used: the next generated script takes -10.
  auto other = Three();
  const int delay = NextDelay(60, -10);
  other->PlayState(0, 1);
  EXPECT_EQ(std::string(other->GetAnimScriptText().get_utf8()), Header(delay) + "    frames{1,2,3};\nend\n");

  // A state that was never added plays nothing and says so.
  log.Clear();
  other->PlayState(4, 1);
  EXPECT_TRUE(log.Contains("TWeddingStateAnim::Start: state 4 of 1 states added"));
  EXPECT_TRUE(other->IsDone());
}

TEST_F(WeddingStateAnim, TheAnimationsOwnScriptRunsWhenAsked) {
  auto anim = TWeddingStateAnim::Create(0);
  anim->AddState(str("anims/scripted"));
  anim->mUseAnimScript = true;
  anim->PlayState(0, 3);
  EXPECT_TRUE(anim->GetAnimScriptText().empty()) << "nothing generated";
  EXPECT_TRUE(RunUntil([&] { return anim->IsDone(); }));
  EXPECT_EQ(anim->GetCurrentFrame(), 1) << "its own DoAnim shows frame 2 only";
}

TEST_F(WeddingStateAnim, ThePositionIsTheRegistrationPoint) {
  auto root = TSprite::Create(0);
  auto anim = Three();
  root->AddChild(anim);
  anim->mAnchor = 8;
  anim->SetSpritePos(100.7f, 50.2f, 8);
  EXPECT_FLOAT_EQ(anim->mPos.x, 100.7f);
  EXPECT_FLOAT_EQ(anim->mPos.y, 50.2f);
  EXPECT_FLOAT_EQ(anim->mDrawSpec.mMatrix.m[2][0], 100.7f);
  EXPECT_EQ(anim->mDrawSpec.mFlags, 0u) << "the flags are left alone";

  TRect rect;
  anim->GetSpriteRect(&rect, -1);
  EXPECT_EQ(rect.left, TSprite::kEmptyExtent) << "without an animation: the engine's rectangle of nothing";
  anim->PlayState(0, 1);
  // Frames are 40 x 20 with their registration point at (10, 5).
  anim->GetSpriteRect(&rect, -1);
  EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{90, 45, 130, 65}));
  SetScales(1.0f, 2.0f);
  anim->GetDeviceSpriteRect(&rect, -1);
  EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{80, 40, 160, 80}));
  auto parent = TSprite::Create(0);
  parent->mDrawSpec.mMatrix.m[2][0] = 10.7f;
  parent->mDrawSpec.mMatrix.m[2][1] = 20.2f;
  parent->AddChild(anim);
  anim->GetDeviceAbsoluteRect(&rect, -1);
  EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{90, 60, 170, 100}));
  anim->GetAbsoluteRect(&rect, -1);
  EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{100, 65, 140, 85}));
  SetScales(1.0f, 1.0f);

  // Drawn, the frame's registration point sits on the position.
  root->AddChild(anim);
  anim->SetSpritePos(100, 100, 8);
  Draw([&] { root->Draw(TDrawSpec(), -1); });
  EXPECT_EQ(Pixel(90, 95), kGreen);
  EXPECT_EQ(Pixel(129, 114), kGreen);
  EXPECT_EQ(Pixel(89, 100), kBlack);
  EXPECT_EQ(Pixel(130, 100), kBlack);
  EXPECT_EQ(Pixel(100, 94), kBlack);
  EXPECT_EQ(Pixel(100, 115), kBlack);
}

}  // namespace
