// Playing a keyframed 2D timeline on a clock: T2dAnimationInstance tells
// its owner which texture frame to show and, after a switch to another
// texture's timeline, which texture.
//
// Lua keyframes run in the window script's state (the services context's
// `windowScriptState` hook); each instance that runs one keeps an entry in
// the global table `gAnimData` under a 32-bit id written "0x%08x", removed
// when the instance dies, and `thisAnim` is that entry while its command
// runs. Without a state, Lua keyframes do nothing.
//
// At most 200 ms of animation time pass per update. A cycle of keyframes
// that take no time (a switch to a missing timeline, jumps, comments, Lua)
// is stopped after kMaxStepsPerUpdate steps: the instance pauses and says
// so once.
//
// Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/anim/animation_instance.h"
#include "core/anim/keyframed_animation.h"
#include "base/str.h"
#include "core/task.h"

namespace CV52 {

class TAnimatedTexture;

class T2dAnimationInstance : public TAnimationInstance {
 public:
  // Steps one update runs at most before it treats the timeline as a
  // cycle that takes no time.
  static constexpr int kMaxStepsPerUpdate = 1000;
  static constexpr int kMaxDeltaMs = 200;

  static std::shared_ptr<T2dAnimationInstance> Create(std::shared_ptr<TAnimation> animation,
                                                      std::shared_ptr<TClock> clock);
  T2dAnimationInstance(std::shared_ptr<TAnimation> animation, std::shared_ptr<TClock> clock);
  ~T2dAnimationInstance() override;

  void Update() override;
  void SetAnimation(std::shared_ptr<TAnimation> animation) override;
  void SetAnimClock(std::shared_ptr<TClock> clock) override;
  void Pause(bool pause) override;
  void SetTime(float seconds) override;

  // The current keyframe, or the null keyframe (a pause hold) when there is
  // none.
  const T2dKeyFrame& GetKeyFrame() const;
  int GetNumFrames() const;
  // The texture frame to show; -1 for none.
  int GetCurrentFrame() const { return mIndex == -1 ? -1 : mCurrentFrame; }
  // The owner may pick the frame itself.
  void SetCurrentFrame(int frame) { mCurrentFrame = frame; }
  // The texture a switch moved to, once; then empty.
  std::shared_ptr<TAnimatedTexture> GetNewTexture() { return std::move(mNewTexture); }
  bool IsPlaying() const { return mPlaying; }
  int GetKeyFrameIndex() const { return mIndex; }
  const std::shared_ptr<T2dAnimation>& GetTimeline() const { return mTimeline; }
  // The `gAnimData` key of this instance.
  str GetLuaKey() const;

  // Makes the instance's `gAnimData` entry once.
  void CheckLuaInit();
  // Runs the current keyframe's step; answers the milliseconds it takes
  // (0: the next step runs at once).
  int CheckActions();
  bool SwitchToTimeline(const str& name);

 private:
  // Steps until one takes time; a cycle that takes none pauses.
  int RunSteps();
  int LuaStep(const T2dKeyFrame& keyframe);
  // The end test after a step that moved the index.
  int EndTest(int result);
  str TimelineName() const;

  std::shared_ptr<T2dAnimation> mTimeline;
  uint32_t mLastTime = 0;
  int32_t mKeyClock = 0;
  int32_t mIndex = -1;
  int32_t mCurrentFrame = -1;
  int32_t mDefaultFrameTime = T2dKeyFrame::kDefaultTime;
  bool mResumePending = false;
  int32_t mResumeIndex = 0;
  bool mPlaying = true;
  bool mLuaDataMade = false;
  bool mSwitched = false;
  std::shared_ptr<TAnimatedTexture> mNewTexture;
  const uint32_t mId;
  int mStepsThisUpdate = 0;
  bool mCycleReported = false;
};

}  // namespace CV52
