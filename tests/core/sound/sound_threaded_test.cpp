// The streaming thread at work while the main thread plays, pauses, kills
// and changes volumes, and a shutdown that does not wait for the thread's
// sleep. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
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

}  // namespace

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
