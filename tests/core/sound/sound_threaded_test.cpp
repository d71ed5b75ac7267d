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
// test tone, the rest silence. The first read from `kHeldFrom` on waits
// until the test lets it go, so that a refill stands still in its decoding.
class THeldSource : public TSoundDataSource {
 public:
  static constexpr unsigned kHeldFrom = 2 * kBuffer;

  unsigned Read(void* buffer, unsigned position, unsigned count) override {
    if (position >= kHeldFrom) Hold();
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

  std::mutex mLock;
  std::condition_variable mChanged;
  bool mHeld = false;
  bool mReleased = false;
};

class THeldBuilder : public TSoundDataSourceBuilder {
 public:
  std::shared_ptr<TSoundDataSource> Create(const str&, bool) override { return mSource; }
  std::shared_ptr<THeldSource> mSource = std::make_shared<THeldSource>();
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
