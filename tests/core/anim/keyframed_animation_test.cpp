// Playing keyframed timelines on the manual clock: frame timing, the update
// cap, pauses, jumps, Lua keyframes on a bare Lua state standing in for the
// window script, zero-time cycles and the gAnimData entries.
#include "core/anim/2d_animation_instance.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/anim/animated_texture.h"
#include "base/debug.h"
#include "core/services.h"
#include "host/timesource.h"

namespace {

using namespace CV52;

// Kept at file level because the hook set in SetUp captures nothing and reads this pointer
// whenever it is called. Global runs its expressions on the same state, so tests see what the
// keyframe scripts left behind.
lua_State* sKeyframeState = nullptr;

// A timeline of keyframes {kind, frame, time, name, argument}.
std::shared_ptr<TKeyFramedAnimation> Timeline(const char* name, std::vector<T2dKeyFrame> keys,
                                              unsigned frameTime = 50) {
  auto t = std::make_shared<TKeyFramedAnimation>(str(name), frameTime);
  // The keys must be in place before ProcessFrames, the step that resolves a jump's label: a jump
  // to "loop", found at index 2, comes out with the argument "2;loop".
  t->EditKeyFrames() = std::move(keys);
  t->ProcessFrames();
  return t;
}

// Callers give the frame first, but the aggregate takes the time first. To label a keyframe the
// time must be written out too, as in Show(2, 50, "loop").
T2dKeyFrame Show(int frame, int time = T2dKeyFrame::kDefaultTime, const char* name = "") {
  return T2dKeyFrame{time, frame, T2dKeyFrame::kShowFrame, str(name), str()};
}
// Keyframes made here carry no label, so a jump can reach them by index but not by name.
T2dKeyFrame Key(int kind, const char* argument, int time = T2dKeyFrame::kDefaultTime) {
  return T2dKeyFrame{time, 0, kind, str(), str(argument)};
}

class KeyframedAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    sKeyframeState = luaL_newstate();
    luaL_openlibs(sKeyframeState);
    // Set after the Reset above, so the hook lands on the services the test will use.
    TEngineServices::Get().GetLifecycleHooks().windowScriptState = [] { return sKeyframeState; };
  }
  void TearDown() override {
    // The hook goes before the state is closed, so it can't hand out a closed state. Instances
    // that are locals of a test body are already destroyed by now, while the state was still open.
    TEngineServices::Get().GetLifecycleHooks().windowScriptState = nullptr;
    lua_close(sKeyframeState);
    sKeyframeState = nullptr;
    TEngineServices::Reset();
  }

  // The frames shown at each of the times, updating at each.
  std::vector<int> FramesAt(T2dAnimationInstance& instance, const std::vector<int>& times) {
    std::vector<int> frames;
    // The clock is set before Update and the frame read after it. The instance keeps its progress
    // between calls, so a second list of times carries on from the first.
    for (int t : times) {
      mClock.SetMs(t);
      instance.Update();
      frames.push_back(instance.GetCurrentFrame());
    }
    return frames;
  }

  std::string Global(const char* expression) {
    // tostring turns nil and numbers into text. If the expression fails, the error message is on
    // the stack instead and is returned, so it shows up in the failed expectation; either way one
    // value is popped.
    luaL_dostring(sKeyframeState, (std::string("return tostring(") + expression + ")").c_str());
    std::string v = lua_tostring(sKeyframeState, -1) ? lua_tostring(sKeyframeState, -1) : "";
    lua_pop(sKeyframeState, 1);
    return v;
  }

  // Time stands still until a test calls SetMs, so a boundary such as 49 against 50 ms can be
  // checked exactly.
  TManualTimeScope mClock{0};
};

TEST_F(KeyframedAnimation, ThreeDefaultFramesPlayOnceInAHundredAndFiftyMs) {
  TAnimationDescription d;
  d.mFrames.resize(3);
  d.SetDefaultTimeline();
  const auto main = d.mTimelines[str("main")];
  EXPECT_FLOAT_EQ(main->GetDuration(), 0.15f);
  auto instance = T2dAnimationInstance::Create(main, nullptr);
  // Three frames of 50 ms: a boundary belongs to the next frame, so 49 shows 0 and 50 shows 1. At
  // 150 the timeline ends and the last frame stays up.
  EXPECT_EQ(FramesAt(*instance, {0, 49, 50, 99, 100, 149, 150, 400}), (std::vector<int>{0, 0, 1, 1, 2, 2, 2, 2}));
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_EQ(instance->GetKeyFrameIndex(), 2);
}

TEST_F(KeyframedAnimation, AStallAdvancesAtMostTwoHundredMs) {
  std::vector<T2dKeyFrame> keys;
  for (int i = 0; i < 10; ++i) keys.push_back(Show(i));
  auto instance = T2dAnimationInstance::Create(Timeline("t", keys), nullptr);
  // The update at 1000 counts just 200 ms, which is four frames of 50. The other 800 ms are
  // dropped, not caught up later: 50 ms on, the frame is 5.
  EXPECT_EQ(FramesAt(*instance, {0, 1000, 1050}), (std::vector<int>{0, 4, 5}));
}

TEST_F(KeyframedAnimation, FramesWithoutTimeStillAdvance) {
  // A timeline without a default frame time: each frame shows for 1 ms.
  auto instance = T2dAnimationInstance::Create(Timeline("t", {Show(0), Show(1), Show(2)}, 0), nullptr);
  EXPECT_EQ(FramesAt(*instance, {0, 1, 2}), (std::vector<int>{0, 1, 2}));
}

TEST_F(KeyframedAnimation, APauseKeyframeWaitsForPauseFalseThenTheNextGetsItsWholeTime) {
  auto instance = T2dAnimationInstance::Create(
      Timeline("t", {Show(0), Key(T2dKeyFrame::kHold, "", T2dKeyFrame::kPauseTime), Show(1), Show(2)}), nullptr);
  // The hold is reached at 50 ms, has no frame of its own and leaves frame 0 showing, however late
  // the next update comes.
  EXPECT_EQ(FramesAt(*instance, {0, 50, 500}), (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(instance->IsPaused());
  // Ending the pause moves to the next keyframe without an Update. Its time starts at the current
  // clock, 500, so frame 1 lasts until 550.
  instance->Pause(false);
  EXPECT_EQ(instance->GetCurrentFrame(), 1);
  EXPECT_EQ(FramesAt(*instance, {549, 550}), (std::vector<int>{1, 2}));
}

TEST_F(KeyframedAnimation, AJumpByNameIsStoredWithItsIndexAndLoops) {
  auto timeline = Timeline("t", {Show(0), Show(1), Show(2, 50, "loop"), Show(3), Key(T2dKeyFrame::kJump, "loop")});
  EXPECT_EQ(timeline->GetKeyFrames()[4].mArgument, "2;loop");
  auto instance = T2dAnimationInstance::Create(timeline, nullptr);
  // The label sits at index 2, and the jump at index 4 takes no time. Frame 3 shows from 150 to
  // 200, and at 200 the same update already shows frame 2 again.
  EXPECT_EQ(FramesAt(*instance, {0, 100, 150, 200, 250, 300}), (std::vector<int>{0, 2, 3, 2, 3, 2}));
  EXPECT_TRUE(instance->IsPlaying());
}

TEST_F(KeyframedAnimation, LuaKeyframes) {
  struct Case {
    const char* what;
    const char* lua;
    std::vector<int> times;
    std::vector<int> frames;
  };
  // In each row the script is keyframe 1 and runs at 50 ms, after frame 0. With a delay of 100,
  // frame 0 therefore holds until 150; "jumpto = 3" lands on the last keyframe, which shows frame
  // 2.
  const Case cases[] = {
      {"delay holds, then the next keyframe", "thisAnim.delay = 100", {0, 50, 149, 150, 200}, {0, 0, 0, 1, 2}},
      {"delay with a jump goes to the target after it", "thisAnim.delay = 100; thisAnim.jumpto = 'last'",
       {0, 50, 149, 150}, {0, 0, 0, 2}},
      {"a texture frame shows for the default time", "thisAnim.textureframe = 5", {0, 50, 99, 100}, {0, 5, 5, 1}},
      {"jumpto by index", "thisAnim.jumpto = 3", {0, 50, 100}, {0, 2, 2}},
      {"a missing switch target goes on", "thisAnim.switchtotimeline = 'none'", {0, 50, 100}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    // Back to 0 before the instance is created, or the times of this row would lie before the
    // clock the last row left.
    mClock.SetMs(0);
    auto instance = T2dAnimationInstance::Create(
        Timeline("t", {Show(0), Key(T2dKeyFrame::kLua, c.lua), Show(1), Show(2, 50, "last")}), nullptr);
    EXPECT_EQ(FramesAt(*instance, c.times), c.frames) << c.what;
  }
}

// The numbers a Lua keyframe leaves are script data: each is held to the
// int range (NaN to its own value), and a string where a number belongs is
// refused with one line naming the key.
TEST_F(KeyframedAnimation, HostileNumbersFromLuaAreClampedOrRefused) {
  const int kMin = INT32_MIN, kMax = INT32_MAX;
  // The order matters: the rows of frames below are indexed in step with it, and index 5 is the
  // one value that is not a number.
  const char* const kHostile[] = {"1e9", "-1", "1e30", "0/0", "-math.huge", "'many'"};
  const struct {
    const char* key;
    std::vector<int> frames[6];  // at 0, 50 and 100 ms, per hostile value
  } cases[] = {
      // Shown for the default time, then the next keyframe; -1 is no frame,
      // after which the timeline starts its keyframe again at once.
      {"textureframe", {{0, 1000000000, 1}, {0, -1, 2}, {0, kMax, 1}, {0, kMin, 1}, {0, kMin, 1}, {0, 1, 2}}},
      // A negative delay other than -1 is a time as the keyframes' unsigned
      // times are: held all but for ever. NaN waits no time.
      {"delay", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 2}, {0, 0, 0}, {0, 1, 2}}},
      // Below -2 (the timeline's own time) is -2; NaN leaves it.
      {"defaulttime", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}},
  };
  for (const auto& c : cases) {
    for (int v = 0; v < 6; ++v) {
      const std::string lua = std::string("thisAnim.") + c.key + " = " + kHostile[v];
      SCOPED_TRACE(lua);
      mClock.SetMs(0);
      // The default time has to be set before the frames it governs, so here the script comes
      // first and runs at 0 ms. For the other keys frame 0 plays first and the script runs at 50.
      const bool first = std::string(c.key) == "defaulttime";
      auto instance = T2dAnimationInstance::Create(
          Timeline("t", first ? std::vector<T2dKeyFrame>{Key(T2dKeyFrame::kLua, lua.c_str()), Show(0), Show(1), Show(2)}
                              : std::vector<T2dKeyFrame>{Show(0), Key(T2dKeyFrame::kLua, lua.c_str()), Show(1), Show(2)}),
          nullptr);
      TDbgCapture log;
      EXPECT_EQ(FramesAt(*instance, {0, 50, 100}), c.frames[v]);
      // A new capture per value keeps the counts apart. The refused string logs one line and then
      // plays 0, 1, 2, as if the script had set nothing.
      EXPECT_EQ(log.Count(std::string("thisAnim.") + c.key + " in timeline t is not a number"), v == 5 ? 1u : 0u);
      EXPECT_EQ(instance->IsPaused(), std::string(c.key) == "delay" && v == 1) << "only a delay of -1 pauses";
    }
  }
}

TEST_F(KeyframedAnimation, DefaultTimeFromLuaLeavesTheEntrysValue) {
  auto instance = T2dAnimationInstance::Create(
      Timeline("t", {Key(T2dKeyFrame::kLua, "thisAnim.defaulttime = 30"), Show(0), Show(1), Show(2), Show(3, 100)}),
      nullptr);
  // Three frames at the script's 30 ms end at 30, 60 and 90. Frame 3 brings its own 100 ms, which
  // the default doesn't touch, so it runs out at 190.
  EXPECT_EQ(FramesAt(*instance, {0, 29, 30, 60, 90, 189, 190}), (std::vector<int>{0, 0, 1, 2, 3, 3, 3}));
  EXPECT_FALSE(instance->IsPlaying());
  const std::string key = instance->GetLuaKey().get_utf8();
  // The frames ran at 30 ms, yet the entry reads -2 afterwards: the script's number does not stay
  // in the table.
  EXPECT_EQ(Global(("gAnimData['" + key + "'].defaultframetime").c_str()), "-2");
  EXPECT_EQ(Global(("type(gAnimData['" + key + "'].stack)").c_str()), "table");
}

TEST_F(KeyframedAnimation, ZeroTimeCyclesPauseWithOneLine) {
  struct Case {
    const char* what;
    std::vector<T2dKeyFrame> keys;
  };
  const Case cases[] = {
      {"switch to a missing timeline", {Show(0), Key(T2dKeyFrame::kSwitch, "missing")}},
      {"jump to itself", {Show(0), Key(T2dKeyFrame::kJump, "1")}},
      {"comment and jump", {Key(T2dKeyFrame::kComment, "c"), Key(T2dKeyFrame::kJump, "0")}},
      {"Lua and jump", {Key(T2dKeyFrame::kLua, "n = (n or 0) + 1"), Key(T2dKeyFrame::kJump, "0")}},
      {"Lua jumping to itself", {Key(T2dKeyFrame::kLua, "thisAnim.jumpto = 0")}},
  };
  for (const Case& c : cases) {
    mClock.SetMs(0);
    TDbgCapture log;
    auto instance = T2dAnimationInstance::Create(Timeline("cycler", c.keys), nullptr);
    // The frames don't matter here, just that Update returns. Rows that begin with Show(0) reach
    // their cycle at 50 ms, the others at the first update.
    FramesAt(*instance, {0, 50, 100});
    EXPECT_TRUE(instance->IsPaused()) << c.what;
    // Three updates but one line: once paused, the instance doesn't walk the cycle again.
    EXPECT_EQ(log.Count("timeline cycler cycles through keyframes that take no time"), 1u) << c.what;
  }
}

TEST_F(KeyframedAnimation, EveryInstanceHasItsOwnEntryUntilItDies) {
  auto timeline = Timeline("t", {Key(T2dKeyFrame::kLua, "x = 1"), Show(0)});
  std::vector<std::shared_ptr<T2dAnimationInstance>> instances;
  for (int i = 0; i < 10000; ++i) {
    instances.push_back(T2dAnimationInstance::Create(timeline, nullptr));
    // The update runs the Lua keyframe at index 0. The timeline is shared, yet the count below
    // shows one entry per instance.
    instances.back()->Update();
  }
  // Counted with pairs because the entries have string keys, which Lua's length operator ignores.
  const char* count = "(function() local n = 0 for _ in pairs(gAnimData) do n = n + 1 end return n end)()";
  EXPECT_EQ(Global(count), "10000");
  const std::string key = instances[1234]->GetLuaKey().get_utf8();
  EXPECT_EQ(key.size(), 10u);
  EXPECT_EQ(key.substr(0, 2), "0x");
  // These are the last handles, so the instances are destroyed here, and their entries must go
  // while the state is still open.
  instances.clear();
  EXPECT_EQ(Global(count), "0");
}

TEST_F(KeyframedAnimation, ATimelineNameWithQuotesReachesLuaIntact) {
  // Holds both kinds of quote and the end of a Lua long string, so pasting it unescaped between
  // any of these delimiters would break the script.
  const char* name = "it's \"odd\" ]]";
  auto instance =
      T2dAnimationInstance::Create(Timeline(name, {Key(T2dKeyFrame::kLua, "seen = thisAnim.current.a"), Show(0)}),
                                   nullptr);
  instance->Update();
  EXPECT_EQ(Global("seen"), name);
}

TEST_F(KeyframedAnimation, WithoutAScriptStateLuaKeyframesDoNothing) {
  TEngineServices::Get().GetLifecycleHooks().windowScriptState = nullptr;
  auto instance = T2dAnimationInstance::Create(
      Timeline("t", {Show(0), Key(T2dKeyFrame::kLua, "thisAnim.textureframe = 5"), Show(1)}), nullptr);
  // The keyframe is passed over in no time: at 50 ms frame 1 shows, not the 5 the script asks for.
  EXPECT_EQ(FramesAt(*instance, {0, 50}), (std::vector<int>{0, 1}));
}

TEST(ContainerNames, SplitsContainerAndElement) {
  EXPECT_EQ(TAsset::ContainerName(str("other.xml<run>")), "other.xml");
  EXPECT_EQ(TAsset::ContainedName(str("other.xml<run>")), "run");
  // Without "<" the whole name is the container and the element is empty; a "<" that is never
  // closed gives an empty element too.
  EXPECT_EQ(TAsset::ContainerName(str("plain")), "plain");
  EXPECT_EQ(TAsset::ContainedName(str("plain")), "");
  EXPECT_EQ(TAsset::ContainedName(str("a<open")), "");
}

}  // namespace
