#include "core/sound/openal.h"

#include <atomic>
#include <new>

#include "base/debug.h"
#include "core/sound/soundmanager.h"
#include "core/task.h"
#include "host/audioprobe.h"

namespace CV52 {

namespace {

// Clears OpenAL's error state; answers whether the last calls failed.
bool AlFailed() { return alGetError() != AL_NO_ERROR; }

// The buffer a refill decodes into: one per thread that refills (the
// streaming thread, and the main thread as it starts a sound), so that no
// lock is held while it is written.
uint8_t* Scratch() {
  thread_local std::unique_ptr<uint8_t[]> sScratch(new uint8_t[TSoundInstanceData::kBufferBytes]);
  return sScratch.get();
}

}  // namespace

// --- TSoundInstanceFade ------------------------------------------------------

TSoundInstanceFade::TSoundInstanceFade(float duration, float from, float to, bool killAtEnd, bool pauseAtEnd)
    : mClock(TClock::Create()), mDuration(duration), mFrom(from), mTo(to), mKillAtEnd(killAtEnd), mPauseAtEnd(pauseAtEnd) {
  mClock->Start();
}

bool TSoundInstanceFade::Update(float* factor) {
  const float elapsed = static_cast<float>(mClock->GetTime()) / 1000.0f;
  if (elapsed > mDuration) {
    *factor = mTo;
    return false;
  }
  const float t = elapsed / mDuration;
  *factor = t * mTo + mFrom * (1.0f - t);
  return true;
}

// --- TSoundInstanceData -------------------------------------------------------------

TMutex& TSoundInstanceData::AlMutex() {
  static TMutex* sAlMutex = new TMutex;
  return *sAlMutex;
}

TSoundInstanceData::TSoundInstanceData(std::shared_ptr<TClock>, std::shared_ptr<TSoundDataSource> source,
                                       std::shared_ptr<TSound> sound, bool loop)
    : TSoundSpooler(std::move(source), std::move(sound)), mLoop(loop) {}

TSoundInstanceData::~TSoundInstanceData() {
  TMutexHold hold(mLock);
  Kill(0);
  mFade.reset();
}

void TSoundInstanceData::SetInstanceOwner(std::shared_ptr<TSoundInstance> owner) {
  TMutexHold hold(mLock);
  TSoundSpooler::SetInstanceOwner(std::move(owner));
}

void TSoundInstanceData::SetPosition(float seconds) {
  TMutexHold hold(mLock);
  ++mPlaceVersion;
  TSoundSpooler::SetPosition(seconds);
}

void TSoundInstanceData::QueueSource(std::shared_ptr<TSoundDataSource> source, std::shared_ptr<TSound> sound) {
  TMutexHold hold(mLock);
  ++mPlaceVersion;
  TSoundSpooler::QueueSource(std::move(source), std::move(sound));
}

void TSoundInstanceData::SetCallback(TSoundDataSourceCallback* callback) {
  TMutexHold hold(mLock);
  TSoundSpooler::SetCallback(callback);
}

bool TSoundInstanceData::IsPlaying() {
  Settle();
  TMutexHold hold(mLock);
  return mPlaying;
}

bool TSoundInstanceData::IsPaused() {
  Settle();
  TMutexHold hold(mLock);
  return mPaused;
}

ALuint TSoundInstanceData::GetSourceName() {
  Settle();
  TMutexHold hold(mLock);
  return mSource;
}

float TSoundInstanceData::GetVolume() {
  Settle();
  TMutexHold hold(mLock);
  return mVolume;
}

void TSoundInstanceData::Settle() {
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->Settle();
}

void TSoundInstanceData::FreeOpenAl() {
  TMutexHold hold(mLock);
  // A refill decoding now must never fill buffers handed back.
  ++mPlaceVersion;
  mSteadyGain.store(-1.0f, std::memory_order_release);
  FreeObjects();
}

void TSoundInstanceData::FreeObjects() {
  if (mSource == kNone && mBuffers[0] == kNone && mBuffers[1] == kNone) return;
  TMutexHold al(AlMutex());
  if (mSource != kNone) {
    mBufferFree[0] = mBufferFree[1] = 1;
    FreeSource();
  }
  if (mBuffers[0] != kNone || mBuffers[1] != kNone) {
    alDeleteBuffers(2, mBuffers);
    AlFailed();
    mBuffers[0] = mBuffers[1] = kNone;
  }
}

void TSoundInstanceData::FailStart(const char* what) {
  // Nothing will ever play: done, so that the manager lets the instance go
  // instead of keeping a silent voice registered until someone kills it.
  const str line = str::getFormatted("TSoundInstanceData::Play: %s; the sound does not play", what);
  // Without a current context the manager said at its start, once, that
  // sounds stay silent: each sound's failure is detail then.
  if (alcGetCurrentContext())
    jxWriteDbg(line);
  else
    jxWriteDbgVerbose(line);
  mDone.store(true, std::memory_order_release);
}

bool TSoundInstanceData::CreateAudioSource() {
  alGenSources(1, &mSource);
  if (AlFailed()) {
    mSource = kNone;
    return false;
  }
  alSourcef(mSource, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
  AlFailed();
  return true;
}

void TSoundInstanceData::FreeSource() {
  alSourceStop(mSource);
  alDeleteSources(1, &mSource);
  AlFailed();
  mSource = kNone;
}

void TSoundInstanceData::Play(bool fromStart, float fadeTime) {
  {
    TMutexHold hold(mLock);
    if (mPlaying) return;
    // A refill still decoding from before a kill belongs to the old start.
    ++mPlaceVersion;
    if (fromStart) TSoundSpooler::SetPosition(0);
    {
      TMutexHold al(AlMutex());
      AlFailed();
      alGenBuffers(2, mBuffers);
      if (AlFailed()) {
        mBuffers[0] = mBuffers[1] = kNone;
        FailStart("no OpenAL buffers");
        return;
      }
      if (!CreateAudioSource()) {
        alDeleteBuffers(2, mBuffers);
        AlFailed();
        mBuffers[0] = mBuffers[1] = kNone;
        FailStart("no OpenAL source");
        return;
      }
    }
    mBufferFree[0] = mBufferFree[1] = 1;
    mPaused = false;
    SetFade(fadeTime > 0 ? std::make_unique<TSoundInstanceFade>(fadeTime, 0.0f, 1.0f, false, false) : nullptr);
    ApplyVolume(mVolume);
  }
  // Not playing yet, so the streaming step leaves the buffers to this fill.
  Refill();
  TMutexHold hold(mLock);
  if (mSource == kNone) return;  // killed meanwhile (a dead sound's voice)
  {
    TMutexHold al(AlMutex());
    alSourcePlay(mSource);
    AlFailed();
  }
  mPlaying = true;
}

void TSoundInstanceData::Refill() {
  uint8_t* const scratch = Scratch();
  for (int i = 0; i < 2; ++i) {
    TCursor place;
    uint64_t version;
    int32_t channels, rate;
    {
      TMutexHold hold(mLock);
      if (i == 0) UpdateBufferStates();
      if (mSource == kNone) break;
      if (!mBufferFree[i]) continue;
      place = TCursor{mQueue, mPosition};
      version = mPlaceVersion;
      channels = GetNumChannels();
      rate = GetBitRate();
    }
    unsigned length = 0;
    std::vector<TEnded> ended;
    {
      // A streaming step lets the main thread's calls through meanwhile.
      TSoundManager::TDecodeWindow window;
      Decode(place, kBufferBytes, scratch, &length, mLoop, &ended);
    }
    // OpenAL takes whole frames only.
    length -= length % (channels == 1 ? 2u : 4u);

    TMutexHold hold(mLock);
    // Overtaken by a start, a seek, a queued source or a kill: what was
    // decoded is stale, and whoever moved the place has the say.
    if (version != mPlaceVersion || mSource == kNone || !mBufferFree[i]) return;
    ++mPlaceVersion;
    mQueue = std::move(place.mQueue);
    mPosition = place.mPosition;
    HandOver(ended);
    if (length == 0) break;
    TMutexHold al(AlMutex());
    alBufferData(mBuffers[i], channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, scratch,
                 static_cast<ALsizei>(length), rate);
    if (AlFailed()) break;
    alSourceQueueBuffers(mSource, 1, &mBuffers[i]);
    if (AlFailed()) break;
    mBufferFree[i] = 0;
  }
  TMutexHold hold(mLock);
  mDone.store(mBufferFree[0] && mBufferFree[1], std::memory_order_release);
}

void TSoundInstanceData::UpdateBufferStates() {
  TMutexHold hold(mLock);
  if (mSource == kNone) return;
  TMutexHold al(AlMutex());
  ALint processed = 0;
  alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
  if (AlFailed()) return;
  for (; processed > 0; --processed) {
    ALuint buffer = kNone;
    alSourceUnqueueBuffers(mSource, 1, &buffer);
    if (AlFailed()) break;
    mBufferFree[buffer == mBuffers[0] ? 0 : 1] = 1;
  }
}

bool TSoundInstanceData::Stream() {
  // Whether the source plays on its own: refilled and started again only
  // when playing and not paused, checked under the lock each time, since
  // the main thread may pause or kill between the steps below.
  auto running = [this] { return mPlaying && !mPaused && !IsDone(); };
  auto stopped = [this] {
    TMutexHold al(AlMutex());
    ALint state = AL_PLAYING;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    const bool failed = AlFailed();
    return !failed && state != AL_PLAYING;
  };
  bool refill;
  {
    TMutexHold hold(mLock);
    refill = mPlaying && !mPaused;
    if (!refill) UpdateBufferStates();
  }
  if (refill) Refill();
  bool ranDry;
  {
    TMutexHold hold(mLock);
    ranDry = running() && stopped();
  }
  if (ranDry) {
    // It ran dry: go on with what comes next. The mixer may have played
    // the queue out after the refill above looked at it, and playing a
    // stopped source starts its queue again from the top, so what it has
    // played is taken back and refilled first; a sound at its end is then
    // done instead of heard twice.
    Refill();
    TMutexHold hold(mLock);
    if (running() && stopped()) {
      TMutexHold al(AlMutex());
      alSourcePlay(mSource);
      AlFailed();
    }
  }
  return !IsDone();
}

void TSoundInstanceData::Pause(bool pause, float fadeTime) {
  TMutexHold hold(mLock);
  if (fadeTime <= 0)
    SetFade(nullptr);
  else
    SetFade(pause ? std::make_unique<TSoundInstanceFade>(fadeTime, 1.0f, 0.0f, false, true)
                  : std::make_unique<TSoundInstanceFade>(fadeTime, 0.0f, 1.0f, false, false));
  // A voice that is done has nothing queued: its source stays stopped
  // either way, so it is left alone.
  const bool source = mSource != kNone && !IsDone();
  if (pause) {
    // With a fade the source plays on until the fade has ended.
    if (fadeTime <= 0 && !mPaused) {
      if (source) {
        TMutexHold al(AlMutex());
        alSourcePause(mSource);
        AlFailed();
      }
      mPaused = true;
    }
  } else if (mPaused) {
    if (source) {
      TMutexHold al(AlMutex());
      alSourcePlay(mSource);
      AlFailed();
    }
    mPaused = false;
  }
}

void TSoundInstanceData::Kill(float fadeTime) {
  TMutexHold hold(mLock);
  if (fadeTime > 0) {
    SetFade(std::make_unique<TSoundInstanceFade>(fadeTime, 1.0f, 0.0f, true, false));
    return;
  }
  SetFade(nullptr);
  mSteadyGain.store(-1.0f, std::memory_order_release);  // no source
  // The buffer names go back to OpenAL, which may hand them to another
  // voice: a refill decoding now must never fill them.
  ++mPlaceVersion;
  FreeObjects();
  mPlaying = false;
  mPaused = false;
  mDone.store(true, std::memory_order_release);
}

void TSoundInstanceData::SetFade(std::unique_ptr<TSoundInstanceFade> fade) {
  mFade = std::move(fade);
  if (mFade) mSteadyGain.store(-1.0f, std::memory_order_release);
}

void TSoundInstanceData::UpdateVolume(float volume) {
  // The streaming step hands every voice its volume at every step: one
  // whose source already has that gain and no fade has nothing to do, and
  // takes no lock.
  if (mSteadyGain.load(std::memory_order_acquire) == volume) return;
  TMutexHold hold(mLock);
  ApplyVolume(volume);
}

void TSoundInstanceData::ApplyVolume(float volume) {
  mVolume = volume;
  float factor = 1.0f;
  if (mFade && !mFade->Update(&factor)) {
    // Kill and Pause drop the running fade themselves: take it out first.
    const std::unique_ptr<TSoundInstanceFade> ended = std::move(mFade);
    if (ended->KillsAtEnd())
      Kill(0);
    else if (ended->PausesAtEnd())
      Pause(true, 0);
  }
  if (mSource != kNone) {
    TMutexHold al(AlMutex());
    const float gain = volume * factor;
    ALfloat current = -1.0f;
    alGetSourcef(mSource, AL_GAIN, &current);
    if (current != gain) alSourcef(mSource, AL_GAIN, gain);
    AlFailed();
    mSteadyGain.store(mFade ? -1.0f : gain, std::memory_order_release);
  }
}

// --- TSoundManagerData ----------------------------------------------------------------

TSoundManagerData::TSoundManagerData(TSoundOutput output) {
  TAudioSession::Initialize(interruptionListenerCallback, this);
  TAudioSession::SetCategoryAmbient();
  TAudioSession::SetActive(true);

  TMutexHold al(TSoundInstanceData::AlMutex());
  // The device search may fail on a machine without sound: the line below
  // says so once, in place of the libraries' own error lines.
  if (!output.mDevice) jxQuietAudioProbing();
  mDevice = output.mDevice ? output.mDevice : alcOpenDevice(nullptr);
  if (!mDevice) {
    jxWriteDbg("TSoundManagerData: no OpenAL device; sounds stay silent");
    return;
  }
  // The mixer runs at 22050 Hz: plenty for the game's sounds, half the work.
  std::vector<ALCint> attributes = {ALC_FREQUENCY, kMixRate};
  attributes.insert(attributes.end(), output.mAttributes.begin(), output.mAttributes.end());
  attributes.push_back(0);
  mContext = alcCreateContext(mDevice, attributes.data());
  if (!mContext) {
    jxWriteDbg("TSoundManagerData: no OpenAL context; sounds stay silent");
    return;
  }
  alcMakeContextCurrent(mContext);
  alDistanceModel(AL_NONE);
  AlFailed();
}

TSoundManagerData::~TSoundManagerData() {
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->KillAllSounds(-1);
  TAudioSession::Initialize(nullptr, nullptr);
  TMutexHold al(TSoundInstanceData::AlMutex());
  if (mContext) {
    if (alcGetCurrentContext() == mContext) alcMakeContextCurrent(nullptr);
    alcDestroyContext(mContext);
  }
  if (mDevice) alcCloseDevice(mDevice);
}

void TSoundManagerData::SetActivated(bool active) {
  TSoundManager* manager = TSoundManager::GetInstance();
  // The context changes in order with the voices' calls: after the pauses
  // of the system pause, before the resumes.
  auto context = [&](bool on) {
    if (!manager) return ApplyContext(on);
    SSoundCommand command;
    command.mKind = SSoundCommand::kContext;
    command.mFlag = on;
    manager->Submit(std::move(command));
  };
  if (active) {
    TAudioSession::SetCategoryAmbient();
    TAudioSession::SetActive(true);
    bool activated = TAudioSession::SetActive(true);
    for (int retries = 0; !activated && retries < kActivationRetries; ++retries) {
      TAudioSession::WaitBeforeRetry(kActivationRetryMs);
      activated = TAudioSession::SetActive(true);
    }
    if (!activated)
      jxWriteDbg(str::getFormatted("TSoundManagerData: the audio session could not be activated after %d retries; "
                                   "sound goes on without it",
                                   kActivationRetries));
    context(true);
    if (manager) manager->SystemPause(false);
  } else {
    if (manager) manager->SystemPause(true);
    TAudioSession::SetActive(false);
    context(false);
  }
}

void TSoundManagerData::ApplyContext(bool active) {
  TMutexHold al(TSoundInstanceData::AlMutex());
  if (active) {
    if (mContext) {
      alcMakeContextCurrent(mContext);
      alcProcessContext(mContext);
    }
  } else {
    alcMakeContextCurrent(nullptr);
    if (mContext) alcSuspendContext(mContext);
  }
}

void interruptionListenerCallback(void* userData, uint32_t state) {
  if (!userData || !TSoundManager::GetInstance()) return;
  TSoundManagerData* data = static_cast<TSoundManagerData*>(userData);
  if (state == TAudioSession::kInterruptionBegan)
    data->SetActivated(false);
  else if (state == TAudioSession::kInterruptionEnded)
    data->SetActivated(true);
}

}  // namespace CV52
