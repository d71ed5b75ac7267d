/*
 * Plays a keyframed timeline against a clock. Update turns elapsed time into steps; RunSteps
 * carries out keyframes until one asks for a wait, and CheckActions handles a single keyframe by
 * showing, holding, jumping, switching timeline or running Lua. A step returns the milliseconds to
 * wait, or 0 to go straight on. mKeyClock holds that wait as a negative number that climbs to
 * zero, and mIndex is the current keyframe, with -1 for a timeline still to be started. Lua
 * keyframes answer through the thisAnim table, which is read and cleared after each command.
 */
#include "core/anim/2d_animation_instance.h"

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <atomic>
#include <climits>
#include <string>

#include "core/anim/animated_texture.h"
#include "base/debug.h"
#include "core/lua/binding.h"
#include "core/outside_number.h"
#include "core/services.h"

namespace CV52 {

namespace {

// Ids of instances for their `gAnimData` keys: a counter, never an address,
// so that keys stay distinct on 64-bit machines.
std::atomic<uint32_t> sNextId{1};

// The hook is asked each time, so no state is cached. Callers treat null as scripting being
// unavailable.
lua_State* ScriptState() {
  lua_State* (*hook)() = TEngineServices::Get().GetLifecycleHooks().windowScriptState;
  return hook ? hook() : nullptr;
}

// Runs `text` protected; a failure is one log line.
void RunLua(lua_State* L, const str& text, const str& timeline) {
  // Restoring this height at the end drops an error message, whether it came from loading or from
  // running.
  const int top = lua_gettop(L);
  int status = luaL_loadbuffer(L, text.get_utf8(), static_cast<size_t>(text.bytes()), "=keyframe");
  if (status == 0) status = lua_pcall(L, 0, 0, 0);
  if (status != 0) {
    const char* message = lua_tostring(L, -1);
    jxWriteDbg(str::getFormatted("Animation Lua command failed in timeline %s: %s", jxLogExcerpt(timeline),
                                 str(message ? message : "(no message)")));
  }
  lua_settop(L, top);
}

// What a Lua keyframe left in `thisAnim`.
struct TLuaKeys {
  // Marks a key that was not given, so a command that sets one of these keys to exactly -100 is
  // treated as not having set it.
  static constexpr double kUnset = -100;
  std::string mJumpTo;
  std::string mSwitchTo;
  double mDelay = kUnset;
  double mTextureFrame = kUnset;
  double mDefaultTime = kUnset;
  // The first of those three keys that held something other than a number
  // (it is refused, and cleared as the others are).
  const char* mNotNumber = nullptr;
};

// Reads and clears the keys without metamethods, so a command cannot make
// the read itself fail. Runs under lua_cpcall.
int ReadKeys(lua_State* L) {
  auto* keys = static_cast<TLuaKeys*>(lua_touserdata(L, 1));
  lua_pushliteral(L, "thisAnim");
  lua_rawget(L, LUA_GLOBALSINDEX);
  // A command may have replaced thisAnim with something else; then all keys stay unset.
  if (!lua_istable(L, -1)) return 0;
  const int t = lua_gettop(L);
  // Leaves one value on the stack in both cases, nil when it returns false, so the caller always
  // pops one. The key is cleared because the table outlives the keyframe and an old request would
  // otherwise be obeyed again by the next Lua keyframe.
  auto take = [L, t](const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, t);
    if (lua_isnil(L, -1)) return false;
    lua_pushstring(L, key);
    lua_pushnil(L);
    lua_rawset(L, t);
    return true;
  };
  for (auto [key, out] : {std::pair{"jumpto", &keys->mJumpTo}, std::pair{"switchtotimeline", &keys->mSwitchTo}}) {
    if (!take(key)) {
      lua_pop(L, 1);
      continue;
    }
    size_t n = 0;
    // lua_isstring also accepts numbers, so jumpto = 3 arrives as "3".
    const char* s = lua_isstring(L, -1) ? lua_tolstring(L, -1, &n) : nullptr;
    if (s) out->assign(s, n);
    lua_pop(L, 1);
  }
  for (auto [key, out] : {std::pair{"delay", &keys->mDelay}, std::pair{"textureframe", &keys->mTextureFrame},
                          std::pair{"defaulttime", &keys->mDefaultTime}}) {
    if (take(key)) {
      // Numeric strings pass too: "250" counts as 250.
      if (lua_isnumber(L, -1))
        *out = lua_tonumber(L, -1);
      else if (!keys->mNotNumber)
        keys->mNotNumber = key;
    }
    lua_pop(L, 1);
  }
  return 0;
}

// Removes gAnimData[key]. Runs under lua_cpcall.
int RemoveEntry(lua_State* L) {
  // lua_cpcall hands over the bare pointer, so the caller's string must live until the call
  // returns.
  const char* key = static_cast<const char*>(lua_touserdata(L, 1));
  lua_pushliteral(L, "gAnimData");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_istable(L, -1)) return 0;
  lua_pushstring(L, key);
  lua_pushnil(L);
  lua_rawset(L, -3);
  return 0;
}

// Keeps a wait positive once it is an int: 3000000000 becomes 2147483647 instead of going
// negative.
int ClampMs(uint32_t ms) { return ms > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(ms); }

// Stands in when there is no timeline or the index is out of range. As a hold with the pause time,
// it makes CheckActions pause the animation.
const T2dKeyFrame kNullKeyFrame{T2dKeyFrame::kPauseTime, 0, T2dKeyFrame::kHold, str(), str()};

}  // namespace

std::shared_ptr<T2dAnimationInstance> T2dAnimationInstance::Create(std::shared_ptr<TAnimation> animation,
                                                                   std::shared_ptr<TClock> clock) {
  return std::make_shared<T2dAnimationInstance>(std::move(animation), std::move(clock));
}

T2dAnimationInstance::T2dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock)
    : TAnimationInstance(std::move(animation), std::move(clock)), mId(sNextId.fetch_add(1)) {
  // Null when the animation is of another kind; the methods below treat that as a timeline without
  // frames.
  mTimeline = mAnimation ? mAnimation->GetCast<T2dAnimation>() : nullptr;
  // The first Update measures from creation, not from the clock's zero.
  mLastTime = GetTimeMs();
}

T2dAnimationInstance::~T2dAnimationInstance() {
  // Without an entry of its own the instance has nothing to remove and need not touch Lua.
  if (!mLuaDataMade) return;
  lua_State* L = ScriptState();
  if (!L) return;
  const str key = GetLuaKey();
  if (lua_cpcall(L, RemoveEntry, const_cast<char*>(key.get_utf8())) != 0) {
    jxWriteDbg(str::getFormatted("Animation: could not remove gAnimData['%s']", jxLogExcerpt(key)));
    // A failed lua_cpcall leaves its error message on the stack.
    lua_pop(L, 1);
  }
}

// Id 26 gives "0x0000001a". Creating, using and removing the gAnimData entry all depend on this
// same text.
str T2dAnimationInstance::GetLuaKey() const { return str::getFormatted("0x%08x", mId); }

str T2dAnimationInstance::TimelineName() const { return mTimeline ? mTimeline->GetName() : str(); }

const T2dKeyFrame& T2dAnimationInstance::GetKeyFrame() const {
  if (!mTimeline) return kNullKeyFrame;
  const std::vector<T2dKeyFrame>& keys = mTimeline->GetKeyFrames();
  // An index of -1, as set by a timeline switch, also lands here.
  if (mIndex < 0 || mIndex >= static_cast<int>(keys.size())) return kNullKeyFrame;
  return keys[static_cast<size_t>(mIndex)];
}

int T2dAnimationInstance::GetNumFrames() const {
  return mTimeline ? static_cast<int>(mTimeline->GetKeyFrames().size()) : 0;
}

void T2dAnimationInstance::SetAnimation(std::shared_ptr<TAnimation> animation) {
  // Must come before the base call, which moves the pointer away. The index is not reset here;
  // SwitchToTimeline does that itself.
  mTimeline = animation ? animation->GetCast<T2dAnimation>() : nullptr;
  TAnimationInstance::SetAnimation(std::move(animation));
}

void T2dAnimationInstance::SetAnimClock(std::shared_ptr<TClock> clock) {
  // The time is read from the old clock before it is replaced. SetTime then rewinds to the first
  // keyframe and takes mLastTime from the new clock, so the two clocks are never subtracted from
  // each other.
  const float t = GetTime();
  TAnimationInstance::SetAnimClock(std::move(clock));
  SetTime(t);
}

void T2dAnimationInstance::SetTime(float seconds) {
  TAnimationInstance::SetTime(seconds);
  // Lets a timeline that had run to its end play again.
  mPlaying = true;
  mIndex = 0;
  mLastTime = GetTimeMs();
  mKeyClock = 0;
  if (seconds != 0.0f)
    jxWriteDbg("Corvane doesn't support arbitrary time offsets within a keyframed animation; rewinding.");
}

void T2dAnimationInstance::Pause(bool pause) {
  // Must be read before the base call changes it. Only a real resume from a pause keyframe steps
  // forward; resuming from a pause made elsewhere keeps the current keyframe and its remaining
  // wait.
  const bool wasPaused = IsPaused();
  TAnimationInstance::Pause(pause);
  if (pause || !wasPaused || !mTimeline || GetKeyFrame().mTime != T2dKeyFrame::kPauseTime) return;
  ++mIndex;
  const int count = GetNumFrames();
  // The pause was the last keyframe, so resuming ends playback and the index stays on it.
  if (mIndex >= count) {
    mPlaying = false;
    mIndex = count - 1;
    return;
  }
  // The keyframe after the pause gets its whole time from now.
  mStepsThisUpdate = 0;
  // Runs the next keyframe at once and stores its wait: 100 ms becomes -100.
  mKeyClock = -RunSteps();
  mLastTime = GetTimeMs();
  // If that step switched timelines, the index of -1 is enough for the next Update to start the
  // new one.
  mSwitched = false;
}

void T2dAnimationInstance::CheckLuaInit() {
  if (mLuaDataMade) return;
  lua_State* L = ScriptState();
  if (!L) return;
  // gAnimData is shared by all instances and made only if absent; each instance adds its own entry
  // with a starting frame time and an empty stack.
  RunLua(L,
         str::getFormatted("gAnimData = gAnimData or {}; gAnimData[ '%s' ] = { defaultframetime = %d; stack={}; }",
                           GetLuaKey(), mDefaultFrameTime),
         TimelineName());
  // Set whether or not the command succeeded, so the setup is not tried again.
  mLuaDataMade = true;
}

int T2dAnimationInstance::EndTest(int result) {
  const int count = GetNumFrames();
  // Catches an index one past the last keyframe: with 5 keyframes, index 5 stops playback and goes
  // back to 4. The returned 1 gets RunSteps out of its loop; other indices pass the result
  // through.
  if (mIndex == count) {
    mPlaying = false;
    mIndex = count - 1;
    return 1;
  }
  return result;
}

int T2dAnimationInstance::RunSteps() {
  for (;;) {
    // Stops loops that take no time, such as two keyframes jumping to each other. The count is
    // reset by Update and by resuming, not here, so it covers all the steps of one update
    // together.
    if (++mStepsThisUpdate > kMaxStepsPerUpdate) {
      if (!mCycleReported) {
        jxWriteDbg(str::getFormatted(
            "Animation: timeline %s cycles through keyframes that take no time; the animation is paused",
            TimelineName()));
        mCycleReported = true;
      }
      TAnimationInstance::Pause(true);
      return 1;
    }
    const int r = CheckActions();
    if (r != 0) return r;
  }
}

// Returns 0 when the next keyframe should run at once, otherwise the milliseconds to wait.
int T2dAnimationInstance::CheckActions() {
  // A copy: a switch can drop the timeline the keyframe lives in.
  const T2dKeyFrame k = GetKeyFrame();
  switch (k.mKind) {
    case T2dKeyFrame::kShowFrame:
      mCurrentFrame = k.mFrame;
      [[fallthrough]];
    case T2dKeyFrame::kHold: {
      if (k.mTime == T2dKeyFrame::kPauseTime) {
        Pause(true);
        return 1;
      }
      const uint32_t ms = mTimeline ? mTimeline->GetFrameTime(k, mDefaultFrameTime) : 0;
      // A keyframe with no time waits 1 ms, because 0 would tell RunSteps to go on while the index
      // still points at this keyframe.
      return ms ? ClampMs(ms) : 1;
    }
    case T2dKeyFrame::kJump: {
      const int target = k.mArgument.to_int();
      if (target < 0 || target >= GetNumFrames()) {
        jxWriteDbg(str::getFormatted(
            "Animation failure: Timeline %s has a jumpto command that references an illegal keyframe %d",
            TimelineName(), target));
        mIndex = 0;
      } else {
        mIndex = target;
      }
      return EndTest(0);
    }
    case T2dKeyFrame::kSwitch:
      // The 1 only gets control back to Update, which sees mSwitched and starts the new timeline.
      if (SwitchToTimeline(k.mArgument)) return 1;
      jxWriteDbg(str::getFormatted("Animation switch-to command has invalid target animation %s",
                                   jxLogExcerpt(k.mArgument)));
      return EndTest(0);
    case T2dKeyFrame::kLua: return LuaStep(k);
    default:
      ++mIndex;
      return EndTest(0);
  }
}

int T2dAnimationInstance::LuaStep(const T2dKeyFrame& k) {
  // The wait asked for by this keyframe's command is over: go on to the saved index without
  // running the command again. The flag is cleared first, so a Lua keyframe at that index runs
  // normally.
  if (mResumePending) {
    mResumePending = false;
    mIndex = mResumeIndex;
    return CheckActions();
  }
  // The default is the following keyframe, with no wait. Without a script state the keyframe is
  // simply passed over.
  int next = mIndex + 1;
  int result = 0;
  lua_State* L = ScriptState();
  if (L) {
    CheckLuaInit();
    const std::shared_ptr<TAnimatedTexture> texture = mTimeline ? mTimeline->GetTexture() : nullptr;
    const str name = texture ? str::getFormatted("%s<%s>", texture->GetName(), TimelineName()) : TimelineName();
    // Points thisAnim at this instance's entry and fills in the current name and index before the
    // keyframe's own command, all in one chunk.
    RunLua(L,
           str::getFormatted("thisAnim = gAnimData[ '%s' ] ; thisAnim.current={ a=%s, kf=%d }; %s", GetLuaKey(),
                             jxLuaQuote(name), mIndex, k.mArgument),
           TimelineName());
    TLuaKeys keys;
    // Read even when the command failed, so keys it set before the error still count.
    if (lua_cpcall(L, ReadKeys, &keys) != 0) {
      jxWriteDbg(str::getFormatted("Animation: reading thisAnim failed in timeline %s", jxLogExcerpt(TimelineName())));
      lua_pop(L, 1);
    }
    if (keys.mNotNumber)
      jxWriteDbg(str::getFormatted("Animation: thisAnim.%s in timeline %s is not a number; it is ignored",
                                   str(keys.mNotNumber), TimelineName()));
    // -2 asks for the timeline's own time; below it no time means anything.
    // NaN is no time either: the value stays.
    if (keys.mDefaultTime != TLuaKeys::kUnset && keys.mDefaultTime == keys.mDefaultTime)
      mDefaultFrameTime = ClampToInt(keys.mDefaultTime, T2dKeyFrame::kDefaultTime, INT32_MAX);
    if (!keys.mSwitchTo.empty()) {
      const str target(keys.mSwitchTo.data(), static_cast<unsigned long>(keys.mSwitchTo.size()));
      if (SwitchToTimeline(target)) {
        // Keeps the -1 set by the switch, since mIndex is overwritten from next at the end.
        next = -1;
        result = 1;
      } else {
        jxWriteDbg(str::getFormatted(
            "Animation Lua command failed: switchtotimeline target timeline [%s] not found.", target));
      }
    }
    // Handled after the switch, so when both keys are given a keyframe name is looked up in the
    // new timeline.
    if (!keys.mJumpTo.empty()) {
      const str target(keys.mJumpTo.data(), static_cast<unsigned long>(keys.mJumpTo.size()));
      next = target.to_int();
      // A 0 from text that does not begin with '0' is taken to be a name: "0" jumps to keyframe 0,
      // while "intro" is looked up.
      if (next == 0 && keys.mJumpTo[0] != '0') next = mTimeline ? mTimeline->GetKeyFrameByName(target) : -1;
    }
    bool delayed = false;
    // Stays on this keyframe for the wait and remembers where to go. At keyframe 4 with a delay of
    // 250, mResumeIndex becomes 5, mIndex stays 4 and the result is 250. A wait of 0 makes
    // RunSteps resume at once.
    if (keys.mDelay != TLuaKeys::kUnset) {
      mResumeIndex = next;
      next = mIndex;
      mResumePending = true;
      delayed = true;
      // NaN waits no time, as 0 does.
      const int32_t delay = ClampToInt(keys.mDelay, INT32_MIN, INT32_MAX);
      // A delay of -1 pauses the animation instead of waiting.
      if (delay == -1) {
        result = 1;
        Pause(true);
      } else {
        result = ClampMs(mTimeline ? mTimeline->GetFrameTime(delay, mDefaultFrameTime) : 0);
      }
    }
    if (keys.mTextureFrame != TLuaKeys::kUnset) {
      // With a delay the resume index is already saved and next points here; saving it again would
      // return to this keyframe. Without one, the frame is shown for the default frame time.
      if (!delayed) {
        mResumeIndex = next;
        next = mIndex;
        mResumePending = true;
      }
      // NaN is no frame: as every number below -1, the owner ignores it.
      mCurrentFrame = ClampToInt(keys.mTextureFrame, INT32_MIN, INT32_MAX, INT32_MIN);
      if (!delayed)
        result = ClampMs(mTimeline ? mTimeline->GetFrameTime(T2dKeyFrame::kDefaultTime, mDefaultFrameTime) : 0);
    }
  }
  mIndex = next;
  return EndTest(result);
}

// A name of the form texture<timeline> is looked up in that other texture, a plain name in the
// current one. On failure nothing has been changed.
bool T2dAnimationInstance::SwitchToTimeline(const str& name) {
  std::shared_ptr<T2dAnimation> timeline;
  std::shared_ptr<TAnimatedTexture> texture;
  if (std::string(name.get_utf8()).find('<') != std::string::npos) {
    texture = TAnimatedTexture::Get(TAsset::ContainerName(name), false);
    if (texture) timeline = texture->Get2dAnimation(TAsset::ContainedName(name));
    if (!timeline) return false;
    mNewTexture = std::move(texture);
  } else {
    const std::shared_ptr<TAnimatedTexture> own = mTimeline ? mTimeline->GetTexture() : nullptr;
    if (own) timeline = own->Get2dAnimation(name);
    if (!timeline) return false;
  }
  SetAnimation(timeline);
  // Both values of -1 make Update treat the timeline as not yet started.
  mIndex = -1;
  mCurrentFrame = -1;
  mSwitched = true;
  return true;
}

void T2dAnimationInstance::Update() {
  TAnimationInstance::Update();
  const uint32_t now = GetTimeMs();
  // No time has passed, so there is nothing to do unless a switched timeline is waiting to start.
  if (now == mLastTime && mIndex != -1) return;
  mStepsThisUpdate = 0;
  while (mPlaying && !IsPaused()) {
    if (mIndex == -1 || mCurrentFrame == -1) {
      if (mIndex == -1) mIndex = 0;
      // Gives the owner frame 0 until a keyframe sets another, and clears the -1 that marks an
      // unstarted timeline.
      mCurrentFrame = 0;
      mKeyClock = 0;
      mKeyClock -= RunSteps();
      if (mSwitched) {
        mSwitched = false;
        continue;
      }
    }
    // Subtracted in 64 bits so that a clock set back shows as negative and counts as 0; a long gap
    // is cut to kMaxDeltaMs.
    const int64_t elapsed = static_cast<int64_t>(now) - static_cast<int64_t>(mLastTime);
    int32_t delta = static_cast<int32_t>(elapsed < 0 ? 0 : (elapsed > kMaxDeltaMs ? kMaxDeltaMs : elapsed));
    bool restart = false;
    while (!restart) {
      // Still waiting: -100 with 40 ms passed is stored as -60.
      if (!mPlaying || IsPaused() || static_cast<int64_t>(mKeyClock) + delta < 0) {
        mLastTime = now;
        mKeyClock += delta;
        return;
      }
      // A frame or hold keyframe is done once its time has passed, even a
      // time of 0 (its step waited 1 ms); jumps, switches, comments and a
      // Lua keyframe waiting out a delay are not stepped past here.
      const int32_t kind = GetKeyFrame().mKind;
      if (kind == T2dKeyFrame::kShowFrame || kind == T2dKeyFrame::kHold) {
        ++mIndex;
        const int count = GetNumFrames();
        if (mIndex >= count) {
          mPlaying = false;
          mIndex = count - 1;
          return;
        }
      }
      // Carries lateness into the next keyframe. With a wait of -100 and 130 ms passed, the next
      // keyframe of 80 ms sets -80 and delta becomes 30, so the loop stores -50. A long delta may
      // run through several keyframes this way.
      const int32_t d = mKeyClock;
      mKeyClock = 0;
      mKeyClock -= RunSteps();
      if (IsPaused()) {
        mSwitched = false;
        return;
      }
      if (mSwitched) {
        mSwitched = false;
        restart = true;
        continue;
      }
      delta += d;
    }
  }
}

}  // namespace CV52
