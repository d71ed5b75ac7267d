// Sounds and their playing voices. A TSound is an asset: a sound file with
// its group and its decoded-audio source, shared through the asset manager.
// Playing it makes a TSoundInstance with its own play clock, pause state and
// fades, which the sound manager registers, streams and drops when done.
//
// Sound names: a base name, optionally followed by "?" and options found
// anywhere after it: "group=" and a decimal number (the group, 0 without
// it) and "inmemory" (keep the sound in memory instead of streaming it from
// its file). The whole name, options included, is the asset's key.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/asset.h"
#include "core/classidentity.h"
#include "base/str.h"

namespace CV52 {

class TClock;
class TSoundDataSource;
class TSoundInstance;
class TSoundInstanceData;
struct SSoundCommand;

class TSound : public TAsset {
 public:
  TSound(str file, int32_t group, bool inMemory);
  ~TSound() override;

  JX_CLASS_IDENTITY(TSound, TAsset)
  // Makes the data source; a file that gives none fails the sound.
  bool Process() override;

  // The sound for a name: the one registered under the whole name whatever
  // its load state, else a new one for the file found; empty for an empty
  // name or when no file is found, which is named in one line, once a run
  // for each base name (a sound asked for every frame is named once).
  // `loadNow` loads it at once.
  static std::shared_ptr<TSound> Get(const str& name, bool loadNow);
  static std::shared_ptr<TSound> InternalGet(const str& key);
  static std::shared_ptr<TSound> InternalNew(const str& key, str file, int group, bool inMemory);
  // Registers the asset loader of ".ogg", ".caf" and ".spx" names.
  static void RegisterLoaders();

  // A new registered instance at the group's volume, started with a fade-in
  // when `fadeTime` > 0; empty when the sound failed to load.
  std::shared_ptr<TSoundInstance> Play(bool loop, float fadeTime);
  // Pauses or resumes every registered instance of this sound.
  void Pause(bool pause);
  // Kills every registered instance of this sound and drops them.
  void Kill();
  // Seconds, loading the sound first when needed; 0 without a source.
  float GetSoundLength();
  std::shared_ptr<TSound> GetRef() { return std::static_pointer_cast<TSound>(TAsset::GetRef()); }

  int32_t GetGroup() const { return mGroup; }
  const str& GetFile() const { return mFile; }
  bool IsInMemory() const { return mInMemory; }
  std::shared_ptr<TSoundDataSource> GetSource() const { return mSource; }

 private:
  bool EnsureLoaded();

  int32_t mGroup;
  str mFile;
  bool mInMemory;
  std::shared_ptr<TSoundDataSource> mSource;
};

class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
 public:
  TSoundInstance(std::shared_ptr<TSound> sound, bool loop);
  virtual ~TSoundInstance();
  TSoundInstance(const TSoundInstance&) = delete;
  TSoundInstance& operator=(const TSoundInstance&) = delete;

  // Hands the back end its owner; call once a shared handle holds this.
  void PostConstruct();

  // The calls below change this object's flags and play clock at once and
  // hand the voice's part to the sound manager's queue (see soundmanager.h);
  // without a manager the voice does it at once.
  // Starts from the beginning. During a system pause the start waits for
  // the system to resume (and, when the game paused it meanwhile, for the
  // game to resume it).
  void Play(float fadeTime);
  void Pause(bool pause, float fadeTime);
  void SystemPause(bool pause);
  void Kill(float fadeTime);
  void UpdateVolume(float volume);
  // The streaming step's refill, on the applying thread.
  bool Stream();
  // The voice's part of a command, on the applying thread.
  void ApplyCommand(const SSoundCommand& command);

  int32_t GetGroupId();
  std::shared_ptr<TSound> GetSound();
  // Makes `sound` this instance's sound (the spooler moved on to it).
  void SetSound(std::shared_ptr<TSound> sound);
  // Done as the calls made so far leave it: a kill without a fade is done
  // and a start is not even while the voice has yet to apply them.
  bool IsDonePlaying();
  // How long the instance has played.
  std::shared_ptr<TClock> GetClock() const { return mClock; }
  TSoundInstanceData* GetData() const { return mData.get(); }
  bool IsPaused() const { return mPaused.load(); }
  bool IsSystemPaused() const { return mSystemPaused.load(); }
  bool IsKilled() const { return mKilled.load(); }
  // True while a start waits for a system or game resume.
  bool IsStartPending() const { return mStartPending.load(); }
  // Set by the manager once it drops the instance from its registry (and
  // cleared when it registers it).
  bool IsDropped() const { return mDropped.load(std::memory_order_acquire); }
  void MarkDropped(bool dropped) { mDropped.store(dropped, std::memory_order_release); }

 private:
  void StartPending();
  // Played out with no call of the caller's still to apply.
  bool VoiceFinished() const;
  // Queues (or, without a manager, applies) the voice's part of a call;
  // `done` is what IsDonePlaying answers until it is applied, -1 to let the
  // voice say.
  void Send(uint8_t kind, float value, bool flag, int8_t done);

  std::atomic<bool> mPaused{false};
  std::atomic<bool> mSystemPaused{false};
  std::atomic<bool> mKilled{false};
  std::atomic<bool> mStartPending{false};
  std::atomic<bool> mDropped{false};
  // Commands queued for the voice and not yet applied, and whether the
  // last of them leaves it done (1), not done (0) or for the voice to say.
  std::atomic<int32_t> mUnapplied{0};
  std::atomic<int8_t> mDoneWhenApplied{-1};
  // The applying thread's note, while it looks through a batch of commands,
  // of the kind of the next one for this voice.
  friend class TSoundManager;
  static constexpr uint8_t kNothingQueued = 0xFF;
  uint8_t mNextQueued = kNothingQueued;
  // Under the manager's queue lock: the place and kind of the last command
  // queued for this voice.
  uint64_t mQueuedAt = UINT64_MAX;
  uint8_t mQueuedKind = kNothingQueued;
  float mPendingFade = 0;
  bool mLoop;
  int32_t mGroup;
  std::shared_ptr<TClock> mClock;
  // The sound handles change when a spooler moves on to another sound (on
  // the streaming thread) and are read on both threads.
  std::mutex mSoundLock;
  std::weak_ptr<TSound> mWeakSound;
  str mSoundName;
  std::shared_ptr<TSound> mSound;
  std::unique_ptr<TSoundInstanceData> mData;
};

}  // namespace CV52
