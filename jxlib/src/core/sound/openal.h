// The OpenAL back end: one source and two 128 KiB buffers per playing
// instance, refilled from the instance's spooler and queued on the source in
// turn; volumes and fades become the source gain. The manager-level record
// opens the audio session, the device and the context.
//
// Who calls: the voices' calls come from the sound manager's applying
// thread, one thread at a time (see soundmanager.h), so the main thread
// makes no OpenAL call on a voice while a streaming step runs; tests also
// call a voice directly.
//
// Locks, taken in this order and never the other way: an instance's lock,
// the OpenAL lock. An instance's lock guards its bookkeeping (flags, fade,
// buffer and source names, the spooler's place) and the OpenAL calls on its
// objects; the OpenAL lock keeps each OpenAL call with its error check.
// Neither is held while a source decodes or reads its file: a refill copies
// the spooler's place under the instance lock, decodes into its thread's
// own scratch buffer with no lock of the back end held, and takes the lock
// again only to queue the result. A source serialises its own reads (one
// source serves every instance of a sound), so a start, which fills its
// first buffers on the applying thread, waits for a read only of the same
// sound for another of its voices. The locks are recursive, so a fade that
// ends inside UpdateVolume may Kill or Pause.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/sound/soundspooler.h"
#include "host/audiosession.h"
#include "host/thread.h"

namespace CV52 {

class TClock;

// A volume ramp of an instance, on a clock of its own started when it is
// made. It advances only when the instance's volume is updated.
class TSoundInstanceFade {
 public:
  TSoundInstanceFade(float duration, float from, float to, bool killAtEnd, bool pauseAtEnd);
  // Sets the factor for now; false once the duration has passed (the factor
  // is then the end value).
  bool Update(float* factor);
  bool KillsAtEnd() const { return mKillAtEnd; }
  bool PausesAtEnd() const { return mPauseAtEnd; }

 private:
  std::shared_ptr<TClock> mClock;
  float mDuration;
  float mFrom;
  float mTo;
  bool mKillAtEnd;
  bool mPauseAtEnd;
};

class TSoundInstanceData : public TSoundSpooler {
 public:
  static constexpr ALuint kNone = 0xFFFFFFFFu;
  static constexpr int kBufferBytes = 0x20000;

  // The source and sound become the spooler's single entry; the clock is
  // not kept.
  TSoundInstanceData(std::shared_ptr<TClock> clock, std::shared_ptr<TSoundDataSource> source,
                     std::shared_ptr<TSound> sound, bool loop);
  // Kills without fade, freeing the OpenAL objects.
  ~TSoundInstanceData() override;

  // Starts playback when not already playing. When OpenAL gives no buffers
  // or no source the record is done at once (with a log line), so that the
  // manager drops it.
  void Play(bool fromStart, float fadeTime);
  // A pause with a fade time fades out and pauses at the end; a resume with
  // one fades in. A resume drops a running pause fade, so it never pauses.
  void Pause(bool pause, float fadeTime);
  // Stops and frees now, or (with a fade time) fades out and then does so.
  void Kill(float fadeTime);
  // Stores the volume, advances the fade and sets the gain when it changed.
  void UpdateVolume(float volume);
  // One streaming step: collects played buffers, refills and queues them,
  // restarts a source that ran dry. True while not done.
  bool Stream();
  // Moves the place the next refill starts from; a refill decoding
  // meanwhile is dropped, so what it read is never heard.
  void SetPosition(float seconds) override;
  void SetInstanceOwner(std::shared_ptr<TSoundInstance> owner);
  // The spooler's, under the instance lock; a queued source also drops a
  // refill decoding meanwhile (it may have ended the queue without it).
  void QueueSource(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound);
  void SetCallback(TSoundDataSourceCallback* callback);

  // Frees the source and the buffers of a voice that left the manager's
  // registry, its flags left as they are (a start of a voice that played to
  // its end still does nothing), so that whichever thread lets go of it
  // last makes no OpenAL call.
  void FreeOpenAl();

  // Both buffers played and nothing left to refill them, a kill, or a start
  // that failed. Read from any thread.
  bool IsDone() const { return mDone.load(std::memory_order_acquire); }
  // Inspection (tests): once the sound manager has applied what is queued,
  // under the instance lock.
  bool IsPlaying();
  bool IsPaused();
  ALuint GetSourceName();
  float GetVolume();

  // The OpenAL lock, process-wide: every OpenAL call of the back end.
  static TMutex& AlMutex();

 private:
  // Refills the free buffers and queues them; called without the instance
  // lock held, since it lets go of it while it decodes.
  void Refill();
  void UpdateBufferStates();
  // Under the instance lock: UpdateVolume's work, and a new fade (or none).
  void ApplyVolume(float volume);
  void SetFade(std::unique_ptr<TSoundInstanceFade> fade);
  bool CreateAudioSource();
  void FreeSource();
  // Under the instance lock: the source and buffers back to OpenAL.
  void FreeObjects();
  // Lets the sound manager apply what is queued before an inspection.
  static void Settle();
  void FailStart(const char* what);

  TMutex mLock;
  float mVolume = 1.0f;
  std::unique_ptr<TSoundInstanceFade> mFade;
  // The gain the source holds while no fade runs, -1 when unknown (no
  // source yet, a fade running): a volume update that would set it again
  // is skipped without the lock.
  std::atomic<float> mSteadyGain{-1.0f};
  const bool mLoop;
  bool mPlaying = false;
  std::atomic<bool> mDone{false};
  bool mPaused = false;
  // Moves on with every change of the spooler's place (a refill queued, a
  // start, a seek, a queued source, a kill): a refill whose copy of the
  // place is older than the place itself was overtaken, and its data is
  // dropped.
  uint64_t mPlaceVersion = 0;
  int32_t mBufferFree[2] = {1, 1};
  ALuint mBuffers[2] = {kNone, kNone};
  ALuint mSource = kNone;
};

// Where the mix goes. By default the system's default device; tests hand in
// a loopback device (and the format attributes it needs) that they render.
struct TSoundOutput {
  ALCdevice* mDevice = nullptr;      // adopted and closed with the manager; null opens the default
  std::vector<ALCint> mAttributes;  // context attributes besides the mixing rate
};

class TSoundManagerData {
 public:
  // The mixing rate of the context.
  static constexpr ALCint kMixRate = 22050;
  // Activation attempts after the first that failed, and the wait before each.
  static constexpr int kActivationRetries = 10;
  static constexpr uint32_t kActivationRetryMs = 1000;

  // Opens the session (ambient, active), the device and a context at the
  // mixing rate made current, and sets no distance attenuation.
  explicit TSoundManagerData(TSoundOutput output = TSoundOutput());
  // Kills all sounds, destroys the context and closes the device.
  ~TSoundManagerData();
  TSoundManagerData(const TSoundManagerData&) = delete;
  TSoundManagerData& operator=(const TSoundManagerData&) = delete;

  // false: system pause of every sound, session off, context suspended.
  // true: session on (an activation that fails is tried again after a
  // second, ten times at most, then sound goes on regardless, logged),
  // context current and mixing again, system pause lifted.
  void SetActivated(bool active);
  // SetActivated's OpenAL part, on the manager's applying thread.
  void ApplyContext(bool active);

  ALCdevice* GetDevice() const { return mDevice; }
  ALCcontext* GetContext() const { return mContext; }

 private:
  ALCdevice* mDevice = nullptr;
  ALCcontext* mContext = nullptr;
};

// The session's listener: state 1 begins an interruption, 0 ends it.
void interruptionListenerCallback(void* userData, uint32_t state);

}  // namespace CV52
