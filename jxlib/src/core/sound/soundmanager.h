// The sound singleton: the registry of playing instances, the master and
// group volumes, pausing and killing by group or sound, the system pause of
// audio interruptions, the streaming thread that refills every instance's
// buffers, and the queue of callbacks handed from streaming to the main
// thread.
//
// Threads: every public operation runs on the main thread except
// UpdateSoundInstances (the streaming thread). The manager lock guards the
// registry and the group volumes; the streaming step holds it only to copy
// and to prune the registry and to read a volume, and it decodes outside
// every lock the main thread takes (see openal.h), so a main-thread call
// waits at most for bookkeeping, never for a decode. The callback queue has
// a lock of its own that is taken last, so streaming code may queue while
// holding an instance's lock.
//
// Configuration read by the sound subsystem: "keepogguncompressed",
// "warnondeadsound".
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/sound/openal.h"
#include "host/thread.h"

namespace CV52 {

class TSound;
class TSoundDataSourceCallback;
class TSoundInstance;
class TSoundManager;

struct SoundDataSourceCallbackInfo {
  std::shared_ptr<TSoundInstance> mInstance;
  TSoundDataSourceCallback* mCallback = nullptr;
  uint32_t mLengthMs = 0;  // 0: an entry ended and another follows
};

// Wakes every period to run the manager's streaming step; a stop request
// wakes it at once.
class TSoundThread : public TThread {
 public:
  TSoundThread(TSoundManager* manager, uint32_t periodMs);
  ~TSoundThread() override;
  void Task(std::atomic<bool>* stop) override;
  void ExitRequest() override;

 private:
  TSoundManager* mManager;
  uint32_t mPeriodMs;
  std::mutex mWakeLock;
  std::condition_variable mWake;
};

class TSoundManager {
 public:
  struct TOptions {
    // Tests switch the thread off and run the step by hand.
    bool mStreamingThread = true;
    uint32_t mStreamPeriodMs = 300;
    TSoundOutput mOutput;
  };

  // Opens the audio session and OpenAL and starts the streaming thread.
  TSoundManager();
  explicit TSoundManager(TOptions options);
  // Stops the streaming thread (at once, not after its sleep), kills every
  // sound and closes OpenAL.
  virtual ~TSoundManager();
  TSoundManager(const TSoundManager&) = delete;
  TSoundManager& operator=(const TSoundManager&) = delete;

  // The one manager, null before creation and after destruction.
  static TSoundManager* GetInstance();

  void RegisterNewSoundInstance(std::shared_ptr<TSoundInstance> instance);
  // Sees every instance as it is registered, that is as it starts to play;
  // null for none. Set on the main thread while no sound starts elsewhere;
  // test harnesses record the sounds of a run with it.
  using TStartObserver = std::function<void(const std::shared_ptr<TSoundInstance>& instance)>;
  void SetStartObserver(TStartObserver observer) { mStartObserver = std::move(observer); }
  // The master volume for group -1; else master times the group's volume
  // (master alone for a group without one).
  float GetVolume(int group);
  float GetVolumeForSoundGroup(int group);
  // Both are dropped (not deferred) during a system pause.
  void SetVolume(float volume);
  void SetTypeVolume(int group, float volume);
  void UpdateAllVolumes();
  // Group -1 means every group. No fades.
  void PauseAllSounds(bool pause, int group);
  void KillAllSounds(int group);
  void PauseSound(bool pause, std::shared_ptr<TSound> sound);
  void KillSound(std::shared_ptr<TSound> sound);
  // Called by the audio session's activation only.
  void SystemPause(bool pause);
  bool IsSystemPaused() const { return mSystemPaused.load(std::memory_order_acquire); }

  // The streaming step: drops finished instances, hands the others their
  // group volume (advancing fades) and refills their buffers.
  void UpdateSoundInstances();
  void NextSound(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound);
  void CallOnNextUpdate(const SoundDataSourceCallbackInfo& info);
  void CallQueuedCallbacks();
  // Once per frame; runs the callback queue every sixth call.
  void OnFrameUpdate();
  // Frames seen since the callback queue last ran (0 to 5).
  uint32_t GetFrameCount() const { return mFrameCount; }

  TSoundManagerData* GetData() const { return mData.get(); }

 private:
  std::deque<SoundDataSourceCallbackInfo> mCallbacks;
  std::mutex mCallbackLock;
  std::unique_ptr<TSoundManagerData> mData;
  std::atomic<bool> mSystemPaused{false};
  std::unique_ptr<TSoundThread> mThread;
  std::atomic<float> mMasterVolume{1.0f};
  std::map<int32_t, float> mGroupVolumes;
  std::set<std::shared_ptr<TSoundInstance>> mInstances;
  TMutex mLock;
  uint32_t mFrameCount = 0;
  TStartObserver mStartObserver;
};

}  // namespace CV52
