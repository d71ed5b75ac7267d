/*
 * Turns a sound name into a shared TSound asset, and each playback of it into a TSoundInstance
 * that steers one voice. Control runs from the name lookup through loading, which fills the data
 * source, to an instance built around that source. From then on, calls such as pause and kill
 * change the instance's atomic flags and clock right away and send a command that ApplyCommand
 * carries out on the voice data. The count of unapplied commands links the two sides, so that
 * IsDonePlaying can answer for calls the voice has not seen yet.
 */
#include "core/sound/sound.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/debug.h"
#include "core/config.h"
#include "core/logonce.h"
#include "core/sound/openal.h"
#include "core/sound/sounddatasource.h"
#include "core/sound/soundmanager.h"
#include "core/task.h"

namespace CV52 {

namespace {

const char* const kWarnOnDeadSound = "warnondeadsound";

bool WarnOnDeadSound() { return TConfig::IsEnabled(kWarnOnDeadSound); }

// The value of "group=" in the options: the digits right after it, as atoi
// reads them; 0 without it.
int32_t GroupOption(const std::string& options) {
  const size_t at = options.find("group=");
  if (at == std::string::npos) return 0;
  // The 6 is the length of "group=": in "inmemory,group=3" the match is at 9 and reading starts at
  // 15, the digit 3.
  return str(options.c_str() + at + 6).to_int();
}

}  // namespace

// --- TSound ---------------------------------------------------------------------

TSound::TSound(str file, int32_t group, bool inMemory) : mGroup(group), mFile(std::move(file)), mInMemory(inMemory) {}

TSound::~TSound() = default;

// The registry is asked for the whole name but the file search gets the base alone, so "a.ogg" and
// "a.ogg?group=2" are two assets on one file, each with its own group and source.
std::shared_ptr<TSound> TSound::Get(const str& name, bool loadNow) {
  if (name.empty()) return nullptr;
  const std::string whole(name.get_utf8(), static_cast<size_t>(name.bytes()));
  const size_t question = whole.find('?');
  int32_t group = 0;
  bool inMemory = false;
  str base = name;
  if (question != std::string::npos) {
    const std::string options = whole.substr(question + 1);
    group = GroupOption(options);
    inMemory = options.find("inmemory") != std::string::npos;
    base = str(whole.data(), static_cast<unsigned long>(question));
  }

  // A known sound comes back in its present load state even with `loadNow`; Play and
  // GetSoundLength load it when they need it.
  if (std::shared_ptr<TSound> known = InternalGet(name)) return known;
  const str file = TSoundDataSourceFactory::FindSoundFile(base);
  if (file.empty()) {
    jxWriteDbgOnce(str("sound:") + base,
                   str::getFormatted("Sound %s cannot be found; it is not played", jxLogExcerpt(base)));
    // Nothing is registered for a missing file, so a later request searches again.
    return nullptr;
  }
  std::shared_ptr<TSound> sound = InternalNew(name, file, group, inMemory);
  if (sound && loadNow) sound->EnsureLoaded();
  return sound;
}

std::shared_ptr<TSound> TSound::InternalGet(const str& key) {
  TAssetManager* manager = TAssetManager::GetInstance();
  if (!manager) return nullptr;
  const std::shared_ptr<TAsset> asset = manager->GetAsset(key);
  if (!asset) return nullptr;
  std::shared_ptr<TSound> sound = asset->GetCast<TSound>();
  // Another kind of asset under a sound's name is never taken for a sound.
  if (!sound) jxWriteDbg(str::getFormatted("TSound::Get: %s is registered as a %s, not a sound", jxLogExcerpt(key),
                                          asset->GetTypeName()));
  return sound;
}

// Without a manager the sound is still made but not registered, so the next Get of the same name
// makes another.
std::shared_ptr<TSound> TSound::InternalNew(const str& key, str file, int group, bool inMemory) {
  auto sound = std::make_shared<TSound>(std::move(file), group, inMemory);
  if (TAssetManager* manager = TAssetManager::GetInstance()) manager->AddAsset(key, sound, false);
  return sound;
}

void TSound::RegisterLoaders() {
  TAssetManager::TLoader loader;
  loader.mCreate = [](const str& name) -> std::shared_ptr<TAsset> { return Get(name, false); };
  for (const char* extension : {"ogg", "spx", "caf"}) TAssetManager::RegisterLoader(extension, loader);
}

bool TSound::Process() {
  // The second argument asks for streaming, hence the negation. For an in-memory OGG the builder
  // decodes a 1.5 second sound to PCM, while a 30 second one stays a compressed image unless the
  // configuration keeps OGG uncompressed.
  mSource = TSoundDataSourceFactory::Create(mFile, !mInMemory);
  if (mSource) return true;
  jxWriteDbg(str::getFormatted("TSound Loader: No valid sound file found: %s", jxLogExcerpt(mFile)));
  return false;
}

bool TSound::EnsureLoaded() {
  // Only a sound not loaded yet starts a load: a failed one is not tried again here, and any state
  // but kLoaded answers false.
  if (GetLoadState() == kNotLoaded) {
    TAssetManager* manager = TAssetManager::GetInstance();
    std::shared_ptr<TSound> self = GetRef();
    if (manager && self)
      manager->QueueToLoad(self, true);
    else
      SetLoadState(Process() ? kLoaded : kLoadFailed);
  }
  return GetLoadState() == kLoaded;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop, float fadeTime) {
  if (!EnsureLoaded()) return nullptr;
  std::shared_ptr<TSound> self = GetRef();
  if (!self) return nullptr;
  auto instance = std::make_shared<TSoundInstance>(self, loop);
  // Needs the shared handle made on the line above, so it cannot move into the constructor.
  instance->PostConstruct();
  TSoundManager* manager = TSoundManager::GetInstance();
  // Sent ahead of the start, so that the voice has its group's volume when it begins.
  instance->UpdateVolume(manager ? manager->GetVolumeForSoundGroup(mGroup) : 1.0f);
  instance->Play(fadeTime);
  if (manager) manager->RegisterNewSoundInstance(instance);
  return instance;
}

void TSound::Pause(bool pause) {
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->PauseSound(pause, GetRef());
}

void TSound::Kill() {
  if (TSoundManager* manager = TSoundManager::GetInstance()) manager->KillSound(GetRef());
}

float TSound::GetSoundLength() {
  if (GetLoadState() == kNotLoaded && !mSource) EnsureLoaded();
  // A source that exists answers in any load state except failed.
  if (GetLoadState() != kLoadFailed && mSource) return static_cast<float>(mSource->GetSeconds());
  return 0.0f;
}

// --- TSoundInstance ------------------------------------------------------------------

TSoundInstance::TSoundInstance(std::shared_ptr<TSound> sound, bool loop)
    : mLoop(loop), mGroup(sound ? sound->GetGroup() : 0), mClock(TClock::Create()) {
  // Taken first, because `sound` is moved into the voice data below.
  std::shared_ptr<TSoundDataSource> source = sound ? sound->GetSource() : nullptr;
  if (WarnOnDeadSound()) {
    // Only a weak handle, so that a sound dropped by its owners shows up in
    // the done test; the spooler's entry still holds it until its stream ends.
    mWeakSound = sound;
    if (sound) mSoundName = sound->GetFile();
    mData = std::make_unique<TSoundInstanceData>(mClock, std::move(source), std::move(sound), loop);
  } else {
    mSound = sound;
    mData = std::make_unique<TSoundInstanceData>(mClock, std::move(source), std::move(sound), loop);
  }
}

TSoundInstance::~TSoundInstance() = default;

void TSoundInstance::PostConstruct() { mData->SetInstanceOwner(shared_from_this()); }

void TSoundInstance::Send(uint8_t kind, float value, bool flag, int8_t done) {
  SSoundCommand command;
  command.mKind = static_cast<SSoundCommand::EKind>(kind);
  command.mValue = value;
  command.mFlag = flag;
  TSoundManager* manager = TSoundManager::GetInstance();
  // The handle keeps the instance alive while the command waits, and also marks the command as
  // counted. Without a manager or a shared owner it is empty, and the command is applied here,
  // uncounted.
  command.mInstance = manager ? weak_from_this().lock() : nullptr;
  if (!command.mInstance) {
    ApplyCommand(command);
    return;
  }
  // A call with no answer of its own (-1) must not erase one still waiting. After Play stores 0,
  // an UpdateVolume finds one command unapplied and leaves the 0, so the instance is not taken for
  // done before its start is applied.
  if (done >= 0)
    mDoneWhenApplied.store(done, std::memory_order_release);
  else if (mUnapplied.load(std::memory_order_acquire) == 0)
    mDoneWhenApplied.store(-1, std::memory_order_release);
  // Counted before submitting, or the applying thread could subtract first and take the count
  // below zero.
  mUnapplied.fetch_add(1, std::memory_order_acq_rel);
  manager->Submit(std::move(command));
}

void TSoundInstance::ApplyCommand(const SSoundCommand& command) {
  // An overtaken command leaves the voice alone but was counted all the same; without this
  // subtraction the count would never return to 0.
  if (command.mOvertaken) {
    mUnapplied.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  switch (command.mKind) {
    case SSoundCommand::kPlay: mData->Play(command.mFlag, command.mValue); break;
    case SSoundCommand::kPause: mData->Pause(command.mFlag, command.mValue); break;
    case SSoundCommand::kKill: mData->Kill(command.mValue); break;
    case SSoundCommand::kVolume: mData->UpdateVolume(command.mValue); break;
    default: return;
  }
  // Subtracted only after the voice has acted, so whoever reads 0 also sees the command's effect
  // in IsDone.
  if (command.mInstance) mUnapplied.fetch_sub(1, std::memory_order_acq_rel);
}

void TSoundInstance::Play(float fadeTime) {
  TSoundManager* manager = TSoundManager::GetInstance();
  // Brings the flag in line with the manager first, so a sound played during a system pause takes
  // the pending path below.
  SystemPause(manager && manager->IsSystemPaused());
  mPaused = false;
  mClock->Reset();
  if (mSystemPaused) {
    // Started when the system resumes, not never.
    mPendingFade = fadeTime;
    mStartPending = true;
    return;
  }
  Send(SSoundCommand::kPlay, fadeTime, true, 0);
  mClock->Start();
}

void TSoundInstance::StartPending() {
  mStartPending = false;
  mClock->Reset();
  Send(SSoundCommand::kPlay, mPendingFade, true, 0);
  mClock->Start();
}

void TSoundInstance::Pause(bool pause, float fadeTime) {
  // After a kill, a pause cuts any remaining fade short and a resume does nothing.
  if (mKilled) {
    if (pause) Send(SSoundCommand::kKill, 0, false, 1);
    return;
  }
  if (pause == mPaused) return;
  mPaused = pause;
  if (mSystemPaused) return;  // the system resume respects the stored flag
  // Reached when the system resumed while the game's pause held. Play during a system pause,
  // Pause(true), system resume: nothing starts until Pause(false).
  if (mStartPending) {
    if (!pause) StartPending();
    return;
  }
  // A voice that has played out has nothing to pause: pausing every sound
  // then costs nothing per finished effect the step has not dropped yet.
  // Its clock still stops, so its finish callbacks wait for the resume.
  if (!VoiceFinished()) Send(SSoundCommand::kPause, fadeTime, pause, -1);
  if (pause)
    mClock->Pause();
  else
    mClock->Start();
}

void TSoundInstance::SystemPause(bool pause) {
  if (mKilled) {
    if (pause) Send(SSoundCommand::kKill, 0, false, 1);
    return;
  }
  if (pause == mSystemPaused) return;
  mSystemPaused = pause;
  // A voice the game has paused stays as it is, both when the system pauses and when it resumes.
  if (!mPaused) Send(SSoundCommand::kPause, 0, pause, -1);
  if (pause) {
    mClock->Pause();
  } else if (!mPaused) {
    if (mStartPending)
      StartPending();
    else
      mClock->Start();
  }
}

void TSoundInstance::Kill(float fadeTime) {
  mKilled = true;
  // A voice that never started has nothing to fade.
  if (mStartPending.exchange(false)) fadeTime = 0;
  // A kill with a fade leaves the answer to the voice, which may still be fading; one without
  // counts as done at once.
  Send(SSoundCommand::kKill, fadeTime, false, fadeTime > 0 ? -1 : 1);
}

void TSoundInstance::UpdateVolume(float volume) { Send(SSoundCommand::kVolume, volume, false, -1); }

bool TSoundInstance::Stream() { return mData->Stream(); }

// Follows the current sound, which SetSound may have changed; the group kept from construction
// answers once a weakly held sound is gone.
int32_t TSoundInstance::GetGroupId() {
  if (std::shared_ptr<TSound> sound = GetSound()) return sound->GetGroup();
  return mGroup;
}

std::shared_ptr<TSound> TSoundInstance::GetSound() {
  std::lock_guard<std::mutex> hold(mSoundLock);
  if (std::shared_ptr<TSound> sound = mWeakSound.lock()) return sound;
  return mSound;
}

void TSoundInstance::SetSound(std::shared_ptr<TSound> sound) {
  if (!sound) return;
  // The sound let go of may be its last handle: it goes after the lock, so
  // that the main thread's GetSound never waits for a sound's destruction.
  std::shared_ptr<TSound> previous;
  // Locals are destroyed in reverse order, so `previous` must stay declared before this lock to be
  // released after it.
  std::lock_guard<std::mutex> hold(mSoundLock);
  if (WarnOnDeadSound()) {
    mWeakSound = sound;
    mSoundName = sound->GetFile();
    previous = std::move(mSound);
  } else {
    previous = std::exchange(mSound, std::move(sound));
  }
}

bool TSoundInstance::VoiceFinished() const {
  if (mUnapplied.load(std::memory_order_acquire) > 0) return false;
  return mData->IsDone();
}

bool TSoundInstance::IsDonePlaying() {
  // A one-shot sound in group 0 skips this test and may play out after its owners let go.
  if ((GetGroupId() != 0 || mLoop) && WarnOnDeadSound()) {
    str name;
    bool dead;
    {
      std::lock_guard<std::mutex> hold(mSoundLock);
      // A strong handle, kept when the setting was off at construction, also counts as an owner.
      dead = mWeakSound.expired() && !mSound;
      name = mSoundName;
    }
    if (dead) {
      jxWriteDbg(str::getFormatted("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                                   static_cast<const void*>(this), name));
      mKilled = true;
      Send(SSoundCommand::kKill, 0, false, 1);
      return true;
    }
  }
  // While commands wait, the voice's own state is out of date, so the stored answer goes first; -1
  // falls through to the voice.
  if (mUnapplied.load(std::memory_order_acquire) > 0) {
    const int8_t done = mDoneWhenApplied.load(std::memory_order_acquire);
    if (done >= 0) return done != 0;
  }
  return mData->IsDone();
}

}  // namespace CV52
