// The sound singleton: the registry of playing instances, the master and
// group volumes, pausing and killing by group or sound, the system pause of
// audio interruptions, the streaming thread that refills every instance's
// buffers, and the queue of callbacks handed from streaming to the main
// thread.
//
// Threads: every public operation runs on the main thread except
// UpdateSoundInstances (the streaming thread). What a main-thread call
// changes that the caller can ask about again (volumes, an instance's pause,
// kill and start flags, whether it is done) changes on the calling thread at
// once. What it asks of the voices (their OpenAL sources, buffers, fades and
// the registry the streaming step walks) becomes a command, applied in the
// order it was made by one thread at a time, under the apply lock: by the
// calling thread when the lock is free, else by the streaming step holding
// it, between two voices or before it lets go. A step lets go of it while
// it decodes, so the voices' OpenAL calls are never made by two threads at
// once, and a main-thread call never waits for a streaming step: it never
// meets a lock the step holds across OpenAL calls, decoding or file
// reading, only the command queue's own, held by the step for a swap. The
// callback queue has a lock of its own that is taken last, so streaming
// code may queue while holding an instance's lock.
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
#include <thread>
#include <vector>

#include "core/sound/openal.h"
#include "host/thread.h"

namespace CV52 {

class TSound;
class TSoundDataSourceCallback;
class TSoundInstance;
class TSoundManager;

// A main-thread call's work on the voices, as queued for the applying thread.
struct SSoundCommand {
  enum EKind : uint8_t {
    // on mInstance's voice: TSoundInstanceData's Play (mFlag: from the
    // start), Pause (mFlag: pause), Kill and UpdateVolume; mValue the fade
    // time or the volume
    kPlay,
    kPause,
    kKill,
    kVolume,
    // the registry the streaming step walks
    kRegister,
    kUnregister,
    // the applied volumes (mValue; mGroup for a group), then every voice's
    kMasterVolume,
    kGroupVolume,
    kUpdateAllVolumes,
    // the OpenAL context suspended (mFlag false) or current again
    kContext,
  };
  EKind mKind = kUpdateAllVolumes;
  bool mFlag = false;
  // Set by the applying thread: a later command does its work.
  bool mOvertaken = false;
  int32_t mGroup = 0;
  float mValue = 0;
  std::shared_ptr<TSoundInstance> mInstance;
};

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
  // (master alone for a group without one). As the main thread last set them.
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

  // The streaming step: applies the queued commands, drops finished
  // instances (freeing their OpenAL objects), hands the others their group
  // volume (advancing fades) and refills their buffers.
  void UpdateSoundInstances();
  void NextSound(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound);
  void CallOnNextUpdate(const SoundDataSourceCallbackInfo& info);
  void CallQueuedCallbacks();
  // Once per frame; runs the callback queue every sixth call.
  void OnFrameUpdate();
  // Frames seen since the callback queue last ran (0 to 5).
  uint32_t GetFrameCount() const { return mFrameCount; }
  // Calls waiting in the queue for the thread holding the voices.
  size_t GetQueuedCount() const { return mQueued.load(std::memory_order_acquire); }

  // Queues a command and applies the queue at once unless a streaming step
  // holds the apply lock (which then applies it before it lets go); applied
  // at once on the applying thread itself. Never waits for a step.
  void Submit(SSoundCommand command);
  // Around a decode: a streaming step lets go of the apply lock meanwhile
  // (having applied what is queued) and takes it back afterwards, so the
  // main thread applies its own calls while a step decodes. Does nothing on
  // any other thread.
  class TDecodeWindow {
   public:
    TDecodeWindow();
    ~TDecodeWindow();
    TDecodeWindow(const TDecodeWindow&) = delete;
    TDecodeWindow& operator=(const TDecodeWindow&) = delete;

   private:
    TSoundManager* mManager = nullptr;
  };
  // Waits until every command queued so far is applied, a running step
  // included: for inspections that read the voices' OpenAL state (tests).
  void Settle();

  TSoundManagerData* GetData() const { return mData.get(); }

 private:
  // Holds the apply lock and marks the calling thread as the applying one.
  class TApplyHold;
  // The apply lock for a step: before any caller that wants it.
  void LockForStep();
  // Under the apply lock: applies what is queued, once or until the queue
  // is empty.
  void ApplyQueued(bool untilEmpty);
  void Apply(SSoundCommand& command);
  // Under the apply lock, when none is held by another thread: applies what
  // is queued; the queue may fill again after a holder's last look at it, so
  // whoever lets go of the lock looks once more.
  void ApplyIfFree();
  bool IsApplyingThread() const { return mApplier.load(std::memory_order_acquire) == std::this_thread::get_id(); }
  // The applied volume of a group, as GetVolumeForSoundGroup.
  float AppliedVolume(int32_t group) const;
  // Hands every registered voice its applied volume after a change.
  void UpdateVolumesIfChanged();
  // The main thread's registry: its instances that the applied one has not
  // dropped, pruned as it is walked.
  template <class F>
  void ForEachListed(F&& f);

  std::deque<SoundDataSourceCallbackInfo> mCallbacks;
  std::mutex mCallbackLock;
  std::unique_ptr<TSoundManagerData> mData;
  std::atomic<bool> mSystemPaused{false};
  std::unique_ptr<TSoundThread> mThread;
  // The main thread's volumes and registry.
  std::atomic<float> mMasterVolume{1.0f};
  std::map<int32_t, float> mGroupVolumes;
  std::vector<std::weak_ptr<TSoundInstance>> mListed;
  size_t mListedAfterPrune = 0;
  // The queue: filled by callers, swapped out by the applying thread.
  static constexpr size_t kQueueRoom = 1024;
  std::mutex mQueueLock;
  std::vector<SSoundCommand> mQueue;
  uint64_t mQueueBase = 0;  // the number of commands queued before mQueue's first
  std::atomic<size_t> mQueued{0};
  // The applied state, under the apply lock: what the streaming step walks.
  std::mutex mApplyLock;
  std::atomic<std::thread::id> mApplier{};
  std::atomic<int32_t> mStepsWaiting{0};
  std::atomic<std::thread::id> mStepper{};  // the thread in a step, if any
  std::vector<SSoundCommand> mSpare;  // the queue's other buffer
  int32_t mApplyingBatch = 0;
  float mAppliedMaster = 1.0f;
  std::map<int32_t, float> mAppliedGroups;
  bool mVolumesChanged = false;
  std::set<std::shared_ptr<TSoundInstance>> mInstances;
  std::vector<std::shared_ptr<TSoundInstance>> mStepList;
  std::vector<std::shared_ptr<TSoundInstance>> mFinished;
  uint32_t mFrameCount = 0;
  TStartObserver mStartObserver;
};

}  // namespace CV52
