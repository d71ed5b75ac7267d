#include "core/sound/soundmanager.h"

#include <chrono>
#include <vector>

#include "base/debug.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/sound/soundspooler.h"
#include "core/task.h"

namespace CV52 {

// --- TSoundThread ------------------------------------------------------------

TSoundThread::TSoundThread(TSoundManager* manager, uint32_t periodMs) : mManager(manager), mPeriodMs(periodMs) {}

TSoundThread::~TSoundThread() { KillThreadAndWait(); }

void TSoundThread::Task(std::atomic<bool>* stop) {
  for (;;) {
    {
      // A real-time wait: the refills follow real playback, whatever clock
      // the engine reads.
      std::unique_lock<std::mutex> lock(mWakeLock);
      mWake.wait_for(lock, std::chrono::milliseconds(mPeriodMs), [stop] { return stop->load(); });
    }
    if (stop->load()) return;
    mManager->UpdateSoundInstances();
  }
}

void TSoundThread::ExitRequest() {
  {
    // Set under the wait's lock, so that the flag cannot fall between the
    // thread's test and its wait.
    std::lock_guard<std::mutex> hold(mWakeLock);
    TThread::ExitRequest();
  }
  mWake.notify_all();
}

// --- TSoundManager -------------------------------------------------------------

TSoundManager::TSoundManager() : TSoundManager(TOptions()) {}

TSoundManager::TSoundManager(TOptions options) {
  // Room for the calls of many frames while a step holds the apply lock, so
  // that a call rarely grows the queue.
  mQueue.reserve(kQueueRoom);
  mSpare.reserve(kQueueRoom);
  // Reachable from its first moment: the streaming thread starts below.
  TEngineServices::Get().mSoundManager.Lend(this);
  mData = std::make_unique<TSoundManagerData>(std::move(options.mOutput));
  if (options.mStreamingThread) {
    mThread = std::make_unique<TSoundThread>(this, options.mStreamPeriodMs);
    mThread->StartTask();
  }
}

TSoundManager::~TSoundManager() {
  mThread.reset();
  KillAllSounds(-1);
  {
    std::lock_guard<std::mutex> hold(mCallbackLock);
    mCallbacks.clear();
  }
  std::set<std::shared_ptr<TSoundInstance>> registry;
  {
    std::lock_guard<std::mutex> hold(mApplyLock);
    registry.swap(mInstances);
  }
  registry.clear();
  mListed.clear();
  mData.reset();
  TEngineServices::Get().mSoundManager.Forget(this);
}

TSoundManager* TSoundManager::GetInstance() { return TEngineServices::Get().mSoundManager.Get(); }

// --- commands ------------------------------------------------------------------

void TSoundManager::LockForStep() {
  mStepsWaiting.fetch_add(1, std::memory_order_seq_cst);
  mApplyLock.lock();
  mStepsWaiting.fetch_sub(1, std::memory_order_seq_cst);
}

class TSoundManager::TApplyHold {
 public:
  explicit TApplyHold(TSoundManager& manager, bool taken = false) : mManager(manager) {
    if (!taken) mManager.mApplyLock.lock();
    mManager.mApplier.store(std::this_thread::get_id(), std::memory_order_release);
  }
  ~TApplyHold() {
    mManager.mApplier.store(std::thread::id(), std::memory_order_release);
    mManager.mApplyLock.unlock();
  }
  TApplyHold(const TApplyHold&) = delete;
  TApplyHold& operator=(const TApplyHold&) = delete;

 private:
  TSoundManager& mManager;
};

void TSoundManager::Submit(SSoundCommand command) {
  if (IsApplyingThread()) {
    // A call made while applying (a fade's end, the step's own checks):
    // after what was queued before it, at once.
    ApplyQueued(true);
    ++mApplyingBatch;
    Apply(command);
    --mApplyingBatch;
    UpdateVolumesIfChanged();
    return;
  }
  {
    std::lock_guard<std::mutex> hold(mQueueLock);
    TSoundInstance* instance = command.mInstance.get();
    // A pause or volume right after one of its kind still queued for the
    // voice takes its place: so the queue holds one for each voice however
    // many frames call while a step holds the voices (the later alone
    // leaves the voice as both would).
    if (instance && (command.mKind == SSoundCommand::kPause || command.mKind == SSoundCommand::kVolume) &&
        instance->mQueuedAt >= mQueueBase && instance->mQueuedAt - mQueueBase < mQueue.size() &&
        instance->mQueuedKind == command.mKind) {
      SSoundCommand& earlier = mQueue[instance->mQueuedAt - mQueueBase];
      earlier.mValue = command.mValue;
      earlier.mFlag = command.mFlag;
      instance->mUnapplied.fetch_sub(1, std::memory_order_acq_rel);
    } else {
      if (instance) {
        instance->mQueuedAt = mQueueBase + mQueue.size();
        instance->mQueuedKind = command.mKind;
      }
      mQueue.push_back(std::move(command));
      mQueued.fetch_add(1, std::memory_order_seq_cst);
    }
  }
  ApplyIfFree();
}

void TSoundManager::ApplyIfFree() {
  // Either this thread sees the holder's unlock and takes the lock, or the
  // holder, looking at the queue after its unlock, sees what was queued
  // (both sides order their store before their load with a full fence).
  // A step that waits for the lock goes first and applies the queue as it
  // starts: a caller that took the lock whenever it was free could keep it
  // from ever getting it.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  while (mQueued.load(std::memory_order_seq_cst) > 0) {
    if (mStepsWaiting.load(std::memory_order_seq_cst) > 0) return;
    if (!mApplyLock.try_lock()) return;  // the holder applies it
    {
      TApplyHold hold(*this, true);
      ApplyQueued(true);
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
}

TSoundManager::TDecodeWindow::TDecodeWindow() {
  TSoundManager* manager = TSoundManager::GetInstance();
  if (!manager || manager->mStepper.load(std::memory_order_acquire) != std::this_thread::get_id() ||
      !manager->IsApplyingThread() || manager->mApplyingBatch > 0)
    return;
  mManager = manager;
  manager->ApplyQueued(false);
  manager->mApplier.store(std::thread::id(), std::memory_order_release);
  manager->mApplyLock.unlock();
  // What was queued after the look above.
  manager->ApplyIfFree();
}

TSoundManager::TDecodeWindow::~TDecodeWindow() {
  if (!mManager) return;
  mManager->LockForStep();
  mManager->mApplier.store(std::this_thread::get_id(), std::memory_order_release);
  mManager->ApplyQueued(false);
}

void TSoundManager::Settle() {
  if (IsApplyingThread()) return;
  TApplyHold hold(*this);
  ApplyQueued(true);
}

void TSoundManager::ApplyQueued(bool untilEmpty) {
  do {
    if (mQueued.load(std::memory_order_acquire) == 0) break;
    // The two buffers change places, so that the queue keeps its capacity
    // and a call never allocates once the queue has grown.
    std::vector<SSoundCommand> batch;
    batch.swap(mSpare);
    {
      std::lock_guard<std::mutex> hold(mQueueLock);
      batch.swap(mQueue);
      mQueueBase += batch.size();
      mQueued.fetch_sub(batch.size(), std::memory_order_acq_rel);
    }
    // A voice's pause or volume followed in the batch by another of the
    // same kind for that voice, with nothing else for it in between, is
    // overtaken: the later one alone leaves the voice as both would. A step
    // that runs long then applies a burst of pauses and resumes as one.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
      TSoundInstance* instance = it->mInstance.get();
      if (!instance) continue;
      const uint8_t next = instance->mNextQueued;
      it->mOvertaken = (it->mKind == SSoundCommand::kPause || it->mKind == SSoundCommand::kVolume) && next == it->mKind;
      instance->mNextQueued = it->mKind;
    }
    // A start's first fill decodes with the lock held: the batch is
    // applied in order, by this thread alone.
    ++mApplyingBatch;
    for (SSoundCommand& command : batch) {
      if (command.mInstance) command.mInstance->mNextQueued = TSoundInstance::kNothingQueued;
      Apply(command);
    }
    --mApplyingBatch;
    UpdateVolumesIfChanged();
    // The last handles of instances killed meanwhile go here, under the
    // apply lock, like every other OpenAL call on voices.
    batch.clear();
    if (mSpare.capacity() < batch.capacity()) batch.swap(mSpare);
  } while (untilEmpty);
}

void TSoundManager::Apply(SSoundCommand& command) {
  switch (command.mKind) {
    case SSoundCommand::kPlay:
    case SSoundCommand::kPause:
    case SSoundCommand::kKill:
    case SSoundCommand::kVolume:
      if (command.mInstance) command.mInstance->ApplyCommand(command);
      break;
    case SSoundCommand::kRegister:
      if (command.mInstance) mInstances.insert(command.mInstance);
      break;
    case SSoundCommand::kUnregister:
      if (command.mInstance) mInstances.erase(command.mInstance);
      break;
    // Every voice gets its volume once for a run of commands (a volume
    // set every frame while a step runs is one update, not one a frame).
    case SSoundCommand::kMasterVolume:
      mAppliedMaster = command.mValue;
      mVolumesChanged = true;
      break;
    case SSoundCommand::kGroupVolume:
      mAppliedGroups[command.mGroup] = command.mValue;
      mVolumesChanged = true;
      break;
    case SSoundCommand::kUpdateAllVolumes:
      mVolumesChanged = true;
      break;
    case SSoundCommand::kContext:
      if (mData) mData->ApplyContext(command.mFlag);
      break;
  }
}

float TSoundManager::AppliedVolume(int32_t group) const {
  const auto it = mAppliedGroups.find(group);
  return it == mAppliedGroups.end() ? mAppliedMaster : mAppliedMaster * it->second;
}

void TSoundManager::UpdateVolumesIfChanged() {
  if (!mVolumesChanged) return;
  mVolumesChanged = false;
  // A voice that has played out is only waiting for the step to drop it;
  // a new start sets its volume before it is heard.
  for (const std::shared_ptr<TSoundInstance>& instance : mInstances)
    if (!instance->GetData()->IsDone()) instance->GetData()->UpdateVolume(AppliedVolume(instance->GetGroupId()));
}

template <class F>
void TSoundManager::ForEachListed(F&& f) {
  for (size_t i = 0; i < mListed.size();) {
    std::shared_ptr<TSoundInstance> instance = mListed[i].lock();
    if (!instance || instance->IsDropped()) {
      mListed[i] = std::move(mListed.back());
      mListed.pop_back();
      continue;
    }
    // f answers true to take the instance off the list.
    if (f(instance)) {
      mListed[i] = std::move(mListed.back());
      mListed.pop_back();
      continue;
    }
    ++i;
  }
}

// --- the main thread's calls ---------------------------------------------------------

void TSoundManager::RegisterNewSoundInstance(std::shared_ptr<TSoundInstance> instance) {
  if (!instance) return;
  if (mStartObserver) mStartObserver(instance);
  instance->MarkDropped(false);
  // Pruned as it is walked, and here too, so that it never grows with the
  // instances played between two walks.
  if (mListed.size() >= 2 * mListedAfterPrune + 16) {
    ForEachListed([](const std::shared_ptr<TSoundInstance>&) { return false; });
    mListedAfterPrune = mListed.size();
  }
  mListed.push_back(instance);
  SSoundCommand command;
  command.mKind = SSoundCommand::kRegister;
  command.mInstance = std::move(instance);
  Submit(std::move(command));
}

float TSoundManager::GetVolume(int group) {
  if (group == -1) return mMasterVolume.load();
  return GetVolumeForSoundGroup(group);
}

float TSoundManager::GetVolumeForSoundGroup(int group) {
  const float master = mMasterVolume.load();
  const auto it = mGroupVolumes.find(group);
  return it == mGroupVolumes.end() ? master : master * it->second;
}

void TSoundManager::SetVolume(float volume) {
  if (IsSystemPaused()) return;
  mMasterVolume.store(volume);
  SSoundCommand command;
  command.mKind = SSoundCommand::kMasterVolume;
  command.mValue = volume;
  Submit(std::move(command));
}

void TSoundManager::SetTypeVolume(int group, float volume) {
  if (IsSystemPaused()) return;
  mGroupVolumes[group] = volume;
  SSoundCommand command;
  command.mKind = SSoundCommand::kGroupVolume;
  command.mGroup = group;
  command.mValue = volume;
  Submit(std::move(command));
}

void TSoundManager::UpdateAllVolumes() {
  if (IsSystemPaused()) return;
  Submit(SSoundCommand());
}

void TSoundManager::PauseAllSounds(bool pause, int group) {
  ForEachListed([&](const std::shared_ptr<TSoundInstance>& instance) {
    if (group == -1 || instance->GetGroupId() == group) instance->Pause(pause, 0);
    return false;
  });
}

void TSoundManager::KillAllSounds(int group) {
  ForEachListed([&](const std::shared_ptr<TSoundInstance>& instance) {
    if (group != -1 && instance->GetGroupId() != group) return false;
    instance->Kill(0);
    instance->MarkDropped(true);
    SSoundCommand command;
    command.mKind = SSoundCommand::kUnregister;
    command.mInstance = instance;
    Submit(std::move(command));
    return true;
  });
}

void TSoundManager::PauseSound(bool pause, std::shared_ptr<TSound> sound) {
  if (!sound) return;
  ForEachListed([&](const std::shared_ptr<TSoundInstance>& instance) {
    if (instance->GetSound() == sound) instance->Pause(pause, 0);
    return false;
  });
}

void TSoundManager::KillSound(std::shared_ptr<TSound> sound) {
  if (!sound) return;
  ForEachListed([&](const std::shared_ptr<TSoundInstance>& instance) {
    if (instance->GetSound() != sound) return false;
    instance->Kill(0);
    instance->MarkDropped(true);
    SSoundCommand command;
    command.mKind = SSoundCommand::kUnregister;
    command.mInstance = instance;
    Submit(std::move(command));
    return true;
  });
}

void TSoundManager::SystemPause(bool pause) {
  if (pause == IsSystemPaused()) return;
  mSystemPaused.store(pause, std::memory_order_release);
  ForEachListed([&](const std::shared_ptr<TSoundInstance>& instance) {
    instance->SystemPause(pause);
    return false;
  });
}

// --- the streaming step ------------------------------------------------------------

void TSoundManager::UpdateSoundInstances() {
  {
    LockForStep();
    TApplyHold hold(*this, true);
    mStepper.store(std::this_thread::get_id(), std::memory_order_release);
    ApplyQueued(false);
    if (!IsSystemPaused()) {
      // The main thread never waits for the apply lock: its calls made while
      // the step holds it are queued and applied here, between two voices,
      // and whenever the step lets go of it to decode.
      mStepList.assign(mInstances.begin(), mInstances.end());
      for (const std::shared_ptr<TSoundInstance>& instance : mStepList) {
        ApplyQueued(false);
        if (IsSystemPaused()) break;
        if (instance->IsDonePlaying()) {
          mFinished.push_back(instance);
          continue;
        }
        instance->GetData()->UpdateVolume(AppliedVolume(instance->GetGroupId()));
        instance->Stream();
      }
      for (const std::shared_ptr<TSoundInstance>& instance : mFinished) {
        mInstances.erase(instance);
        // Whichever thread lets go of it last then makes no OpenAL call.
        instance->GetData()->FreeOpenAl();
        instance->MarkDropped(true);
      }
      mFinished.clear();
      // Instances nobody else holds are destroyed here.
      mStepList.clear();
    }
    // Once: calls that keep coming meanwhile are applied by their callers
    // once the lock is free, so the step ends.
    ApplyQueued(false);
    mStepper.store(std::thread::id(), std::memory_order_release);
  }
  // What was queued after the last look above.
  ApplyIfFree();
}

void TSoundManager::NextSound(std::shared_ptr<TSoundInstance> instance, std::shared_ptr<TSound> sound) {
  if (!instance || !sound) return;
  instance->SetSound(std::move(sound));
}

void TSoundManager::CallOnNextUpdate(const SoundDataSourceCallbackInfo& info) {
  std::lock_guard<std::mutex> hold(mCallbackLock);
  mCallbacks.push_back(info);
}

void TSoundManager::CallQueuedCallbacks() {
  size_t count;
  {
    std::lock_guard<std::mutex> hold(mCallbackLock);
    count = mCallbacks.size();
  }
  for (size_t i = 0; i < count; ++i) {
    SoundDataSourceCallbackInfo info;
    {
      std::lock_guard<std::mutex> hold(mCallbackLock);
      if (mCallbacks.empty()) break;
      info = std::move(mCallbacks.front());
      mCallbacks.pop_front();
    }
    if (!info.mInstance || !info.mInstance->GetSound() || !info.mCallback) continue;
    if (info.mLengthMs == 0) {
      info.mCallback->OnNextSource(info.mInstance);
    } else if (info.mInstance->GetClock()->GetTime() < info.mLengthMs) {
      std::lock_guard<std::mutex> hold(mCallbackLock);
      mCallbacks.push_back(std::move(info));
    } else {
      info.mCallback->OnSoundFinished(info.mInstance);
    }
  }
}

void TSoundManager::OnFrameUpdate() {
  if (mFrameCount == 5) {
    CallQueuedCallbacks();
    mFrameCount = 0;
  } else {
    ++mFrameCount;
  }
}

}  // namespace CV52
