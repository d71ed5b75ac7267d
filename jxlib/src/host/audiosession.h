// The audio session of this platform: a small stand-in for the handheld's,
// which the sound back end opens, activates and listens to. Nothing here
// interrupts audio or learns of other programs' audio by itself: whatever
// learns that audio was taken away reports it with Interrupt, which reaches
// the listener as the system would, and whatever learns that another
// program plays audio reports it with SetOtherAudioPlaying.
//
// Any thread: the state is atomic; the listener runs on the reporting thread.
#pragma once

#include <cstdint>
#include <functional>

namespace CV52 {

class TAudioSession {
 public:
  using TListener = void (*)(void* userData, uint32_t state);
  enum EState : uint32_t { kInterruptionEnded = 0, kInterruptionBegan = 1 };

  // Sets the listener and its user data (null forgets them).
  static void Initialize(TListener listener, void* userData);
  // Sound that mixes with other audio; nothing to change on this platform.
  static bool SetCategoryAmbient();
  // Answers whether the change was made (a failed one changes nothing).
  static bool SetActive(bool active);
  static bool IsActive();
  // Hands an interruption state to the listener, on the calling thread.
  static void Interrupt(uint32_t state);

  // The session's "other audio is playing" property: 1 while another
  // program was reported to play audio, else 0.
  static uint32_t GetOtherAudioIsPlaying();
  static void SetOtherAudioPlaying(bool playing);

  // The pause between two attempts to activate the session: blocks the
  // calling thread for `ms` milliseconds.
  static void WaitBeforeRetry(uint32_t ms);
};

// The test seam. While one lives, the session asks it (for the parts that
// are set) instead of doing the work itself; scopes nest, the newest is used.
class TAudioSessionFaultScope {
 public:
  TAudioSessionFaultScope();
  ~TAudioSessionFaultScope();
  TAudioSessionFaultScope(const TAudioSessionFaultScope&) = delete;
  TAudioSessionFaultScope& operator=(const TAudioSessionFaultScope&) = delete;

  // Answers whether SetActive(active) succeeds.
  std::function<bool(bool active)> mSetActive;
  // Stands in for the wait between activation attempts.
  std::function<void(uint32_t ms)> mWait;

 private:
  TAudioSessionFaultScope* mPrevious;
};

}  // namespace CV52
