// The streaming thread at work while the main thread plays, pauses, kills
// and changes volumes, a shutdown that does not wait for the thread's
// sleep, and main-thread calls made while a refill is held up in its
// decoding. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/sound/sound_system_fixture.h"

using namespace CV52;

using SoundManagerThreaded = TSoundSystemTest;

namespace {

// Waits, without sleeping, until the streaming thread has done what the
// condition asks; a generous real-time limit keeps a broken thread from
// hanging the test.
template <class F>
bool WaitFor(F condition) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::yield();
  }
  return true;
}

constexpr unsigned kBuffer = CV52::TSoundInstanceData::kBufferBytes;

// Mono at the mixing rate, three buffers long: the first buffer's worth the
// test tone, the rest silence. The first read from `kHeldFrom` (or the place
// given) on waits until the test lets it go, so that a refill stands still in
// its decoding.
class THeldSource : public TSoundDataSource {
 public:
  static constexpr unsigned kHeldFrom = 2 * kBuffer;
  explicit THeldSource(unsigned heldFrom = kHeldFrom) : mHeldFrom(heldFrom) {}

  unsigned Read(void* buffer, unsigned position, unsigned count) override {
    if (position >= mHeldFrom) Hold();
    if (position >= GetRawLength()) return 0;
    count = static_cast<unsigned>(std::min<uint64_t>(count, GetRawLength() - position)) & ~1u;
    int16_t* out = static_cast<int16_t*>(buffer);
    for (unsigned i = 0; i < count / 2; ++i) {
      const unsigned sample = position / 2 + i;
      const double t = static_cast<double>(sample) / jxsoundtest::TLoopback::kRate;
      out[i] = sample < kBuffer / 2 ? static_cast<int16_t>(16383 * std::sin(2 * jxsoundtest::kPi * 441.0 * t)) : 0;
    }
    return count;
  }
  uint64_t GetRawLength() override { return 3 * kBuffer; }
  int32_t GetBitRate() override { return jxsoundtest::TLoopback::kRate; }
  int32_t GetChannels() override { return 1; }
  double GetSeconds() override { return 3.0 * kBuffer / 2 / jxsoundtest::TLoopback::kRate; }

  // True once a read is held (the wait is bounded).
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mHeld; });
  }
  // Lets the held read go on; true while it was still held.
  bool Release() {
    std::lock_guard<std::mutex> hold(mLock);
    const bool wasHeld = mHeld && !mReleased;
    mReleased = true;
    mChanged.notify_all();
    return wasHeld;
  }
  bool StillHeld() {
    std::lock_guard<std::mutex> hold(mLock);
    return mHeld && !mReleased;
  }

 private:
  // A main-thread call that waited for the decode would wait for this limit
  // and find the read let go; the test then fails instead of hanging.
  void Hold() {
    std::unique_lock<std::mutex> lock(mLock);
    if (mHeld) return;  // one read only
    mHeld = true;
    mChanged.notify_all();
    mChanged.wait_for(lock, std::chrono::seconds(10), [this] { return mReleased; });
    mReleased = true;
  }

  const unsigned mHeldFrom;
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mHeld = false;
  bool mReleased = false;
};

class THeldBuilder : public TSoundDataSourceBuilder {
 public:
  explicit THeldBuilder(unsigned heldFrom = THeldSource::kHeldFrom) : mSource(std::make_shared<THeldSource>(heldFrom)) {}
  std::shared_ptr<TSoundDataSource> Create(const str&, bool) override { return mSource; }
  std::shared_ptr<THeldSource> mSource;
};

class SoundRefillThreaded : public TSoundSystemTest {
 protected:
  void SetUp() override {
    TSoundSystemTest::SetUp();
    TSoundDataSourceFactory::Register("held", &mBuilder);
    Put("assets/music/held.held", "decoded by the test's source");
    TFile::ScanForResources();
    Start();
    mVoice = TSound::Get("music/held.held", true)->Play(false, 0);
    ASSERT_TRUE(mVoice);
    // The first buffer (the tone) plays out; the step that refills it is
    // held in its read of the third buffer's worth.
    Run(3000);
    mStep = std::thread([this] { mManager->UpdateSoundInstances(); });
    ASSERT_TRUE(Source().WaitUntilHeld());
  }
  void TearDown() override {
    Source().Release();
    if (mStep.joinable()) mStep.join();
    mVoice.reset();
    TSoundDataSourceFactory::Register("held", nullptr);
    TSoundSystemTest::TearDown();
  }
  THeldSource& Source() { return *mBuilder.mSource; }
  // Lets the held refill finish.
  bool Finish() {
    const bool wasHeld = Source().Release();
    mStep.join();
    return wasHeld;
  }

  THeldBuilder mBuilder;
  std::shared_ptr<TSoundInstance> mVoice;
  std::thread mStep;
};

}  // namespace

// The calls return while the refill still decodes (a call that waited for
// it would find it let go), and what it decoded from before the seek is
// never heard: the next step refills from the new place.
TEST_F(SoundRefillThreaded, MainThreadCallsDoNotWaitForADecodeAndASeekDropsIt) {
  mManager->SetVolume(0.9f);
  mManager->SetTypeVolume(0, 1.0f);
  mManager->PauseAllSounds(true, -1);
  mManager->PauseAllSounds(false, -1);
  mVoice->Pause(true, 0);
  mVoice->Pause(false, 0);
  EXPECT_TRUE(TSound::Get("sfx/short", true)->Play(false, 0));
  mVoice->GetData()->SetPosition(0);
  mManager->SetVolume(1.0f);
  EXPECT_TRUE(Finish()) << "a main-thread call waited for the decode";

  mManager->UpdateSoundInstances();
  Run(3000);  // the rest of the second buffer (silence)
  EXPECT_GT(Tone(Run(1000)), 0.25) << "the refill held up across the seek was heard";
  EXPECT_FALSE(mVoice->IsDonePlaying());
}

// A kill hands the voice's buffers back to OpenAL, which gives them to the
// next voice: the refill held up across the kill fills none of them.
TEST_F(SoundRefillThreaded, AKillDuringADecodeLeavesTheNextVoiceItsBuffers) {
  mVoice->Kill(0);
  EXPECT_TRUE(mVoice->IsDonePlaying());
  const std::shared_ptr<TSoundInstance> next = TSound::Get("sfx/sine", true)->Play(false, 0);
  ASSERT_TRUE(next);
  EXPECT_TRUE(Finish()) << "the kill waited for the decode";
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
  EXPECT_TRUE(mVoice->IsDonePlaying());
  Run(50);
  EXPECT_GT(Tone(Run(500)), 0.25);
}

// Calls made while a step decodes are applied at once: the step lets the
// voices go while it reads.
TEST_F(SoundRefillThreaded, CallsDuringAStepsDecodeTakeEffectAtOnce) {
  mManager->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(Gain(mVoice), 0.5f);
  mVoice->Pause(true, 0);
  EXPECT_EQ(State(mVoice), AL_PAUSED);
  mVoice->Pause(false, 0);
  EXPECT_EQ(State(mVoice), AL_PLAYING);
  EXPECT_TRUE(Source().StillHeld());
  EXPECT_TRUE(Finish());
}

namespace {

// Another thread starts a sound whose first read waits for the test: while
// it fills the first buffers it holds the voices, as a streaming step does
// between two decodes.
class SoundCommandsThreaded : public TSoundSystemTest {
 protected:
  void SetUp() override {
    TSoundSystemTest::SetUp();
    TSoundDataSourceFactory::Register("held", &mBuilder);
    Put("assets/music/held.held", "decoded by the test's source");
    TFile::ScanForResources();
    Start();
    mHeld = TSound::Get("music/held.held", true);
    ASSERT_TRUE(mHeld);
  }
  void TearDown() override {
    mBuilder.mSource->Release();
    if (mStarter.joinable()) mStarter.join();
    mHeld.reset();
    TSoundDataSourceFactory::Register("held", nullptr);
    TSoundSystemTest::TearDown();
  }
  void HoldTheVoices() {
    mStarter = std::thread([this] { mHeld->Play(false, 0); });
    ASSERT_TRUE(mBuilder.mSource->WaitUntilHeld());
  }
  bool LetGo() {
    const bool wasHeld = mBuilder.mSource->Release();
    mStarter.join();
    return wasHeld;
  }
  static ALint StateOf(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return alGetError() == AL_NO_ERROR ? state : 0;
  }
  static float GainOf(ALuint source) {
    ALfloat gain = -1;
    alGetSourcef(source, AL_GAIN, &gain);
    return alGetError() == AL_NO_ERROR ? gain : -1.0f;
  }

  THeldBuilder mBuilder{0};
  std::shared_ptr<TSound> mHeld;
  std::thread mStarter;
};

}  // namespace

// What a caller asks about right after a call answers as if the call had
// been applied, though the voices are busy; the calls are applied in the
// order they were made by the thread holding the voices before it lets go,
// with no further step.
TEST_F(SoundCommandsThreaded, CallsMadeWhileTheVoicesAreBusyAnswerAtOnceAndApplyInOrder) {
  const std::shared_ptr<TSound> sine = TSound::Get("sfx/sine", true);
  const std::shared_ptr<TSoundInstance> paused = sine->Play(true, 0);
  const std::shared_ptr<TSoundInstance> resumed = TSound::Get("sfx/sine?group=1", true)->Play(true, 0);
  const std::shared_ptr<TSoundInstance> killed = sine->Play(true, 0);
  Run(100);
  const ALuint pausedSource = paused->GetData()->GetSourceName();
  const ALuint resumedSource = resumed->GetData()->GetSourceName();
  const ALuint killedSource = killed->GetData()->GetSourceName();
  HoldTheVoices();

  mManager->SetVolume(0.2f);
  mManager->SetVolume(0.8f);
  mManager->SetTypeVolume(1, 0.5f);
  EXPECT_FLOAT_EQ(mManager->GetVolume(-1), 0.8f);
  EXPECT_FLOAT_EQ(mManager->GetVolumeForSoundGroup(1), 0.4f);
  // A pause, a resume and a pause again leave it paused; the other ends
  // resumed.
  for (bool pause : {true, false, true}) paused->Pause(pause, 0);
  for (bool pause : {true, false}) resumed->Pause(pause, 0);
  EXPECT_TRUE(paused->IsPaused());
  EXPECT_FALSE(resumed->IsPaused());
  killed->Kill(0);
  EXPECT_TRUE(killed->IsKilled());
  EXPECT_TRUE(killed->IsDonePlaying()) << "a kill without a fade is done at once";
  const std::shared_ptr<TSoundInstance> started = sine->Play(false, 0);
  ASSERT_TRUE(started);
  EXPECT_FALSE(started->IsDonePlaying()) << "a start is not done before it is applied";
  EXPECT_FALSE(started->IsStartPending());
  mManager->PauseAllSounds(true, 1);
  EXPECT_TRUE(resumed->IsPaused());
  EXPECT_FALSE(started->IsPaused());

  // None of it reached the voices, and no call waited for them.
  EXPECT_TRUE(mBuilder.mSource->StillHeld()) << "a call waited for the busy voices";
  EXPECT_FLOAT_EQ(GainOf(pausedSource), 1.0f);
  EXPECT_EQ(StateOf(pausedSource), AL_PLAYING);
  EXPECT_EQ(StateOf(resumedSource), AL_PLAYING);
  EXPECT_EQ(StateOf(killedSource), AL_PLAYING);

  ASSERT_TRUE(LetGo());
  EXPECT_EQ(StateOf(pausedSource), AL_PAUSED);
  EXPECT_FLOAT_EQ(GainOf(pausedSource), 0.8f);
  EXPECT_EQ(StateOf(resumedSource), AL_PAUSED);  // paused with its group last
  EXPECT_FLOAT_EQ(GainOf(resumedSource), 0.4f);
  EXPECT_EQ(killed->GetData()->GetSourceName(), TSoundInstanceData::kNone);
  EXPECT_TRUE(killed->IsDonePlaying());
  EXPECT_EQ(State(started), AL_PLAYING);
  EXPECT_FLOAT_EQ(Gain(started), 0.8f);
  EXPECT_FALSE(started->IsDonePlaying());
}

TEST_F(SoundManagerThreaded, StreamingGoesOnWhileTheMainThreadPlaysPausesAndKills) {
  Start(true, 1);
  const std::shared_ptr<TSound> song = TSound::Get("music/song?group=1", true);
  const std::shared_ptr<TSound> effect = TSound::Get("sfx/short", true);
  const std::shared_ptr<TSoundInstance> music = song->Play(true, 0.05f);
  std::vector<std::shared_ptr<TSoundInstance>> effects;
  for (int i = 0; i < 300; ++i) {
    effects.push_back(effect->Play(i % 4 == 0, 0));
    switch (i % 10) {
      case 1: music->Pause(true, 0.05f); break;
      case 4: music->Pause(false, 0.05f); break;
      case 5: mManager->SetVolume(i % 20 ? 0.5f : 1.0f); break;
      case 6: mManager->PauseAllSounds(true, 0); break;
      case 7: mManager->PauseAllSounds(false, -1); break;
      case 8: effects.front()->Kill(0.02f); break;
      case 9: mManager->SetTypeVolume(0, 0.7f); break;
    }
    if (i % 37 == 0) {
      mManager->KillAllSounds(0);
      effects.clear();
    }
    Run(10);
  }
  EXPECT_FALSE(music->IsDonePlaying());

  // One-shots leave the registry only through the thread's steps.
  mManager->KillAllSounds(0);
  effects.clear();
  std::weak_ptr<TSoundInstance> shot = effect->Play(false, 0);
  // A start made while a step runs is that step's to apply; the mix waits
  // for it, as a device's mixer plays on meanwhile.
  mManager->Settle();
  Run(400);
  EXPECT_TRUE(WaitFor([&] { return shot.expired(); }));

  mManager.reset();  // stops the thread while it streams
  EXPECT_TRUE(music->IsKilled());
  EXPECT_TRUE(music->IsDonePlaying());
}

TEST_F(SoundManagerThreaded, ShutdownWakesTheThreadInsteadOfWaitingForItsSleep) {
  Start(true, 3600 * 1000);  // an hour between steps
  const std::shared_ptr<TSoundInstance> music = TSound::Get("sfx/sine", true)->Play(true, 0);
  mManager.reset();  // returns only because the stop wakes the thread
  EXPECT_TRUE(music->IsKilled());
  EXPECT_EQ(TSoundManager::GetInstance(), nullptr);
}

// Pausing every sound walks the effects that have played out too; those have
// nothing to pause, so nothing of theirs waits for the busy voices, while a
// voice still playing has its pause queued as before.
TEST_F(SoundCommandsThreaded, PausingAPlayedOutVoiceQueuesNothing) {
  const std::shared_ptr<TSoundInstance> finished = TSound::Get("sfx/short", true)->Play(false, 0);
  const std::shared_ptr<TSoundInstance> playing = TSound::Get("sfx/sine", true)->Play(true, 0);
  Period(600);
  ASSERT_TRUE(finished->IsDonePlaying());
  ASSERT_FALSE(playing->IsDonePlaying());
  HoldTheVoices();
  const size_t before = mManager->GetQueuedCount();
  finished->Pause(true, 0);
  EXPECT_TRUE(finished->IsPaused());
  EXPECT_EQ(mManager->GetQueuedCount(), before);
  playing->Pause(true, 0);
  EXPECT_EQ(mManager->GetQueuedCount(), before + 1);
  ASSERT_TRUE(LetGo());
  EXPECT_EQ(StateOf(playing->GetData()->GetSourceName()), AL_PAUSED);
  finished->Pause(false, 0);
  EXPECT_FALSE(finished->IsPaused());
  EXPECT_TRUE(finished->IsDonePlaying());
}
