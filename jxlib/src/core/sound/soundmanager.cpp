#include "core/sound/soundmanager.h"

#include <chrono>
#include <vector>

#include "core/debug.h"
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
    TMutexHold hold(mLock);
    registry.swap(mInstances);
  }
  registry.clear();
  mData.reset();
  TEngineServices::Get().mSoundManager.Forget(this);
}

TSoundManager* TSoundManager::GetInstance() { return TEngineServices::Get().mSoundManager.Get(); }

void TSoundManager::RegisterNewSoundInstance(std::shared_ptr<TSoundInstance> instance) {
  if (!instance) return;
  if (mStartObserver) mStartObserver(instance);
  TMutexHold hold(mLock);
  mInstances.insert(std::move(instance));
}

float TSoundManager::GetVolume(int group) {
  if (group == -1) return mMasterVolume.load();
  return GetVolumeForSoundGroup(group);
}

float TSoundManager::GetVolumeForSoundGroup(int group) {
  TMutexHold hold(mLock);
  const float master = mMasterVolume.load();
  const auto it = mGroupVolumes.find(group);
  return it == mGroupVolumes.end() ? master : master * it->second;
}

void TSoundManager::SetVolume(float volume) {
  if (IsSystemPaused()) return;
  mMasterVolume.store(volume);
  UpdateAllVolumes();
}

void TSoundManager::SetTypeVolume(int group, float volume) {
  if (IsSystemPaused()) return;
  {
    TMutexHold hold(mLock);
    mGroupVolumes[group] = volume;
  }
  UpdateAllVolumes();
}

void TSoundManager::UpdateAllVolumes() {
  if (IsSystemPaused()) return;
  TMutexHold hold(mLock);
  for (const std::shared_ptr<TSoundInstance>& instance : mInstances)
    instance->UpdateVolume(GetVolumeForSoundGroup(instance->GetGroupId()));
}

void TSoundManager::PauseAllSounds(bool pause, int group) {
  TMutexHold hold(mLock);
  for (const std::shared_ptr<TSoundInstance>& instance : mInstances)
    if (group == -1 || instance->GetGroupId() == group) instance->Pause(pause, 0);
}

void TSoundManager::KillAllSounds(int group) {
  std::vector<std::shared_ptr<TSoundInstance>> killed;
  {
    TMutexHold hold(mLock);
    for (auto it = mInstances.begin(); it != mInstances.end();) {
      if (group == -1 || (*it)->GetGroupId() == group) {
        (*it)->Kill(0);
        killed.push_back(*it);
        it = mInstances.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The last handles go outside the lock.
}

void TSoundManager::PauseSound(bool pause, std::shared_ptr<TSound> sound) {
  if (!sound) return;
  TMutexHold hold(mLock);
  for (const std::shared_ptr<TSoundInstance>& instance : mInstances)
    if (instance->GetSound() == sound) instance->Pause(pause, 0);
}

void TSoundManager::KillSound(std::shared_ptr<TSound> sound) {
  if (!sound) return;
  std::vector<std::shared_ptr<TSoundInstance>> killed;
  {
    TMutexHold hold(mLock);
    for (auto it = mInstances.begin(); it != mInstances.end();) {
      if ((*it)->GetSound() == sound) {
        (*it)->Kill(0);
        killed.push_back(*it);
        it = mInstances.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void TSoundManager::SystemPause(bool pause) {
  if (pause == IsSystemPaused()) return;
  TMutexHold hold(mLock);
  mSystemPaused.store(pause, std::memory_order_release);
  for (const std::shared_ptr<TSoundInstance>& instance : mInstances) instance->SystemPause(pause);
}

void TSoundManager::UpdateSoundInstances() {
  if (IsSystemPaused()) return;
  std::vector<std::shared_ptr<TSoundInstance>> instances;
  {
    TMutexHold hold(mLock);
    instances.assign(mInstances.begin(), mInstances.end());
  }
  // Decoding happens outside the manager lock: the main thread registers,
  // pauses and kills meanwhile, and each instance's own lock keeps its
  // bookkeeping and those calls apart (it is not held while decoding).
  std::vector<std::shared_ptr<TSoundInstance>> finished;
  for (const std::shared_ptr<TSoundInstance>& instance : instances) {
    if (instance->IsDonePlaying()) {
      finished.push_back(instance);
      continue;
    }
    instance->UpdateVolume(GetVolumeForSoundGroup(instance->GetGroupId()));
    instance->Stream();
  }
  if (!finished.empty()) {
    TMutexHold hold(mLock);
    for (const std::shared_ptr<TSoundInstance>& instance : finished) mInstances.erase(instance);
  }
  // Instances nobody else holds are destroyed here, outside the lock.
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
