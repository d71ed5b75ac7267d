// Sounds played through the manager and the OpenAL back end into a
// loopback device: what is heard, at which gain, for how long, and how
// fades, pauses, kills, groups, interruptions and the callback queue behave.
// The streaming step runs by hand every 300 ms of the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/sound/openal.h"
#include "core/sound/sound_system_fixture.h"
#include "core/sound/sounddatasource.h"
#include "core/task.h"

using namespace CV52;

using SoundSystem = TSoundSystemTest;

namespace {

constexpr float kNoFade = 0.0f;

}  // namespace

TEST_F(SoundSystem, ToneIsMixedAtTheGainOfItsGroupAndTheMaster) {
  Start();
  const std::shared_ptr<TSound> sine = TSound::Get("sfx/sine", true);
  ASSERT_TRUE(sine);
  std::shared_ptr<TSoundInstance> a = sine->Play(true, kNoFade);
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(Gain(a), 1.0f);
  Run(50);
  const double full = Tone(Run(200));
  // A centred mono source at gain 1: the tone at half scale, spread over
  // the two channels.
  EXPECT_GT(full, 0.25);
  EXPECT_LT(full, 0.55);

  // Volumes reach playing sounds at once.
  mManager->SetTypeVolume(0, 0.5f);
  EXPECT_FLOAT_EQ(Gain(a), 0.5f);
  mManager->SetVolume(0.8f);
  EXPECT_FLOAT_EQ(Gain(a), 0.4f);
  Run(50);
  EXPECT_NEAR(Tone(Run(200)) / full, 0.4, 0.01);

  // A new instance starts at its group's volume.
  a->Kill(kNoFade);
  const std::shared_ptr<TSoundInstance> b = TSound::Get("sfx/sine?group=1", true)->Play(false, kNoFade);
  EXPECT_FLOAT_EQ(Gain(b), 0.8f);
  Run(50);
  EXPECT_NEAR(Tone(Run(200)) / full, 0.8, 0.01);

  EXPECT_FLOAT_EQ(mManager->GetVolume(-1), 0.8f);
  EXPECT_FLOAT_EQ(mManager->GetVolume(0), 0.4f);
  EXPECT_FLOAT_EQ(mManager->GetVolume(7), 0.8f);  // no entry: the master alone
  mManager->SetTypeVolume(1, 0.5f);
  EXPECT_FLOAT_EQ(mManager->GetVolumeForSoundGroup(1), 0.4f);
  EXPECT_FLOAT_EQ(Gain(b), 0.4f);
}

TEST_F(SoundSystem, OneShotIsDoneAfterItsBufferAndLeavesTheRegistryALoopNever) {
  Start();
  std::shared_ptr<TSoundInstance> shot = TSound::Get("sfx/sine", true)->Play(false, kNoFade);
  const std::shared_ptr<TSoundInstance> loop = TSound::Get("sfx/sine?group=1", true)->Play(true, kNoFade);
  const std::weak_ptr<TSoundInstance> registered = shot;
  shot.reset();  // the registry keeps it

  Period();  // 0.3 s
  Period();  // 0.6 s
  Period();  // 0.9 s
  ASSERT_FALSE(registered.expired());
  EXPECT_FALSE(registered.lock()->IsDonePlaying());
  Period();  // 1.2 s: its one buffer has played
  ASSERT_FALSE(registered.expired());
  EXPECT_TRUE(registered.lock()->IsDonePlaying());
  Period();
  EXPECT_TRUE(registered.expired());  // dropped by the next step

  for (int i = 0; i < 20; ++i) {  // six more seconds
    Period();
    EXPECT_FALSE(loop->IsDonePlaying());
    EXPECT_EQ(State(loop), AL_PLAYING);
  }
  EXPECT_GT(Tone(Run(300)), 0.25);
}

TEST_F(SoundSystem, KillFadeRampsDownAndStopsAtTheFirstUpdateAfterIt) {
  Start();
  const std::shared_ptr<TSoundInstance> music = TSound::Get("sfx/sine", true)->Play(true, kNoFade);
  const std::weak_ptr<TSoundInstance> registered = music;
  Period();
  music->Kill(1.0f);
  EXPECT_TRUE(music->IsKilled());
  for (int step = 1; step <= 3; ++step) {
    Period();
    EXPECT_NEAR(Gain(music), 1.0f - 0.3f * step, 1e-4) << step;
    EXPECT_EQ(State(music), AL_PLAYING);
    EXPECT_FALSE(music->IsDonePlaying());
  }
  Period();  // 1.2 s after the kill
  EXPECT_TRUE(music->IsDonePlaying());
  EXPECT_FALSE(music->GetData()->IsPlaying());
  EXPECT_EQ(music->GetData()->GetSourceName(), TSoundInstanceData::kNone);
  EXPECT_LT(Tone(Run(300)), 1e-4);
}

TEST_F(SoundSystem, PauseFadePlaysOnUntilItEndsThenPauses) {
  Start();
  const std::shared_ptr<TSoundInstance> music = TSound::Get("sfx/sine", true)->Play(true, kNoFade);
  Period();
  music->Pause(true, 0.6f);
  EXPECT_TRUE(music->IsPaused());
  Period();
  EXPECT_NEAR(Gain(music), 0.5f, 1e-4);
  EXPECT_EQ(State(music), AL_PLAYING);
  EXPECT_FALSE(music->GetData()->IsPaused());
  Period(400);  // 0.7 s: the fade has ended
  EXPECT_EQ(State(music), AL_PAUSED);
  EXPECT_TRUE(music->GetData()->IsPaused());
  EXPECT_FLOAT_EQ(Gain(music), 0.0f);
  EXPECT_LT(Tone(Run(300)), 1e-4);
  const uint32_t played = music->GetClock()->GetTime();
  Run(500);
  EXPECT_EQ(music->GetClock()->GetTime(), played);  // its play clock stands still

  music->Pause(false, kNoFade);
  EXPECT_EQ(State(music), AL_PLAYING);
  Period();
  EXPECT_FLOAT_EQ(Gain(music), 1.0f);
  EXPECT_GT(Tone(Run(300)), 0.25);
}

TEST_F(SoundSystem, ResumeDuringAPauseFadeFadesBackInAndNeverPauses) {
  Start();
  const std::shared_ptr<TSoundInstance> music = TSound::Get("sfx/sine", true)->Play(true, kNoFade);
  Period();
  music->Pause(true, 0.6f);
  Period();
  EXPECT_NEAR(Gain(music), 0.5f, 1e-4);
  music->Pause(false, 0.6f);
  Period();
  EXPECT_NEAR(Gain(music), 0.5f, 1e-4);  // half way up from 0
  for (int i = 0; i < 4; ++i) {
    Period();
    EXPECT_EQ(State(music), AL_PLAYING);
    EXPECT_FALSE(music->GetData()->IsPaused());
  }
  EXPECT_FLOAT_EQ(Gain(music), 1.0f);
}

TEST_F(SoundSystem, StreamedMusicPlaysAcrossBufferSeamsAndLoopsWithoutAGap) {
  Start();
  const std::shared_ptr<TSound> song = TSound::Get("music/song?group=1", true);
  ASSERT_TRUE(song);
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(song->GetSource()));  // streamed from its file
  EXPECT_NEAR(song->GetSoundLength(), 2.0f, 1e-3);
  const std::shared_ptr<TSoundInstance> music = song->Play(true, kNoFade);
  // 128 KiB buffers hold 0.74 s of 44.1 kHz stereo: six seconds cross about
  // eight buffer seams and two loop wraps.
  std::vector<float> heard;
  for (int i = 0; i < 20; ++i) {
    const std::vector<float> part = Period();
    heard.insert(heard.end(), part.begin(), part.end());
    EXPECT_EQ(State(music), AL_PLAYING) << "at " << (i + 1) * 300 << " ms";
  }
  // Near a zero crossing the tone passes below the threshold for a sample
  // or two; a gap of silence would last far longer.
  size_t run = 0, longest = 0;
  for (size_t i = kRate / 100; i < heard.size(); ++i) {
    run = std::fabs(heard[i]) < 1e-3f ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, 3u);
  // And the tone keeps its level all the way (a stereo source's left
  // channel goes to the left output alone).
  const size_t window = kRate / 10;
  for (size_t at = kRate / 10; at + window <= heard.size(); at += window)
    EXPECT_NEAR(jxsoundtest::ToneAmplitude(heard.data() + at, window, 1, kRate, kTone), 0.5, 0.02) << "at " << at;
}

TEST_F(SoundSystem, InterruptionPausesEverythingAndItsEndResumesAndStartsWhatWasPlayedMeanwhile) {
  Start();
  const std::shared_ptr<TSound> sine = TSound::Get("sfx/sine", true);
  const std::shared_ptr<TSoundInstance> playing = sine->Play(true, kNoFade);
  const std::shared_ptr<TSoundInstance> gamePaused = sine->Play(true, kNoFade);
  gamePaused->Pause(true, kNoFade);
  Period();

  TAudioSession::Interrupt(TAudioSession::kInterruptionBegan);
  EXPECT_TRUE(mManager->IsSystemPaused());
  EXPECT_FALSE(TAudioSession::IsActive());
  EXPECT_TRUE(playing->IsSystemPaused());
  EXPECT_TRUE(playing->GetData()->IsPaused());
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
  // Volume changes during the interruption are dropped.
  mManager->SetTypeVolume(0, 0.25f);
  mManager->SetVolume(0.5f);
  EXPECT_FLOAT_EQ(mManager->GetVolume(0), 1.0f);
  // Sounds played meanwhile wait; one of them is paused by the game too.
  const std::shared_ptr<TSoundInstance> later = sine->Play(false, kNoFade);
  const std::shared_ptr<TSoundInstance> laterPaused = sine->Play(true, kNoFade);
  laterPaused->Pause(true, kNoFade);
  EXPECT_TRUE(later->IsStartPending());
  EXPECT_EQ(later->GetData()->GetSourceName(), TSoundInstanceData::kNone);
  const uint32_t played = playing->GetClock()->GetTime();
  Period(900);  // no streaming step runs
  EXPECT_EQ(playing->GetClock()->GetTime(), played);

  TAudioSession::Interrupt(TAudioSession::kInterruptionEnded);
  EXPECT_FALSE(mManager->IsSystemPaused());
  EXPECT_TRUE(TAudioSession::IsActive());
  EXPECT_EQ(State(playing), AL_PLAYING);
  EXPECT_FALSE(later->IsStartPending());
  EXPECT_EQ(State(later), AL_PLAYING);
  EXPECT_EQ(State(gamePaused), AL_PAUSED);  // the game's pause outlives the interruption
  EXPECT_TRUE(laterPaused->IsStartPending());
  laterPaused->Pause(false, kNoFade);
  EXPECT_EQ(State(laterPaused), AL_PLAYING);

  // What was played during the interruption finishes and leaves like any
  // other one-shot.
  const std::weak_ptr<TSoundInstance> registered = later;
  for (int i = 0; i < 6; ++i) Period();
  EXPECT_TRUE(later->IsDonePlaying());
  EXPECT_EQ(registered.use_count(), 1);  // only this test holds it now
}

// The end of an interruption activates the session once more and, while
// that fails, waits a second and tries again, ten times at most; then sound
// goes on regardless (logged), with the context current and the pause lifted.
TEST_F(SoundSystem, SessionActivationIsRetriedTenTimesAtMostAfterAnInterruption) {
  Start();
  const std::shared_ptr<TSoundInstance> playing = TSound::Get("sfx/sine", true)->Play(true, kNoFade);
  Period();
  const struct {
    int failures;         // activations that fail before one succeeds
    int attempts;         // activations asked for at the end of the interruption
    int waits;            // of a second each
    bool active;          // the session afterwards
  } kCases[] = {
      {0, 2, 0, true},   // the first answer is not used; the second succeeds
      {1, 2, 0, true},   // only the first failed
      {2, 3, 1, true},   // the second failed: one retry
      {11, 12, 10, true},  // the tenth retry succeeds
      {12, 12, 10, false},  // gives up after the tenth
      {50, 12, 10, false},
  };
  for (const auto& c : kCases) {
    TAudioSession::Interrupt(TAudioSession::kInterruptionBegan);
    ASSERT_TRUE(mManager->IsSystemPaused());
    int attempts = 0;
    std::vector<uint32_t> waits;
    TAudioSessionFaultScope faults;
    faults.mSetActive = [&](bool active) { return !active || ++attempts > c.failures; };
    faults.mWait = [&](uint32_t ms) {
      // No attempt happens without a wait before it, but the first two.
      EXPECT_EQ(attempts, 2 + static_cast<int>(waits.size())) << c.failures;
      waits.push_back(ms);
    };
    TDbgCapture log;
    TAudioSession::Interrupt(TAudioSession::kInterruptionEnded);
    EXPECT_EQ(attempts, c.attempts) << c.failures;
    EXPECT_EQ(waits, std::vector<uint32_t>(c.waits, 1000u)) << c.failures;
    EXPECT_EQ(TAudioSession::IsActive(), c.active) << c.failures;
    EXPECT_EQ(log.Count("the audio session could not be activated after 10 retries"), c.active ? 0u : 1u)
        << c.failures;
    // Sound goes on either way.
    EXPECT_FALSE(mManager->IsSystemPaused()) << c.failures;
    EXPECT_EQ(alcGetCurrentContext(), mManager->GetData()->GetContext()) << c.failures;
    EXPECT_EQ(State(playing), AL_PLAYING) << c.failures;
  }
}

TEST_F(SoundSystem, GroupsArePausedAndKilledTogether) {
  Start();
  const std::shared_ptr<TSound> effects = TSound::Get("sfx/sine", true);
  const std::shared_ptr<TSound> music = TSound::Get("sfx/sine?group=1", true);
  std::shared_ptr<TSoundInstance> e1 = effects->Play(true, kNoFade);
  std::shared_ptr<TSoundInstance> e2 = effects->Play(true, kNoFade);
  std::shared_ptr<TSoundInstance> m1 = music->Play(true, kNoFade);

  mManager->PauseAllSounds(true, 0);
  EXPECT_TRUE(e1->IsPaused());
  EXPECT_TRUE(e2->IsPaused());
  EXPECT_FALSE(m1->IsPaused());
  EXPECT_EQ(State(e1), AL_PAUSED);
  m1->Pause(true, kNoFade);
  mManager->PauseAllSounds(false, -1);  // resumes the one the game paused by itself too
  for (const auto& i : {e1, e2, m1}) EXPECT_EQ(State(i), AL_PLAYING);

  effects->Pause(true);  // by sound
  EXPECT_TRUE(e1->IsPaused());
  EXPECT_TRUE(e2->IsPaused());
  EXPECT_FALSE(m1->IsPaused());
  effects->Pause(false);

  const std::weak_ptr<TSoundInstance> weakMusic = m1;
  m1.reset();
  mManager->KillAllSounds(1);
  EXPECT_TRUE(weakMusic.expired());  // killed and unregistered at once
  EXPECT_EQ(State(e1), AL_PLAYING);
  effects->Kill();
  EXPECT_TRUE(e1->IsDonePlaying());
  EXPECT_TRUE(e2->IsDonePlaying());
  EXPECT_EQ(e1.use_count(), 1);

  std::shared_ptr<TSoundInstance> e3 = effects->Play(true, kNoFade);
  std::shared_ptr<TSoundInstance> m2 = music->Play(true, kNoFade);
  mManager->KillAllSounds(-1);
  EXPECT_TRUE(e3->IsKilled());
  EXPECT_TRUE(m2->IsKilled());
  EXPECT_EQ(m2.use_count(), 1);
}

TEST_F(SoundSystem, PausesAreIdempotentAndAKilledFadingVoicePausedIsKilledAtOnce) {
  Start();
  const std::shared_ptr<TSound> sine = TSound::Get("sfx/sine", true);
  const std::shared_ptr<TSoundInstance> voice = sine->Play(true, kNoFade);
  const ALuint source = voice->GetData()->GetSourceName();
  voice->GetData()->Play(true, kNoFade);  // a second start while playing does nothing
  EXPECT_EQ(voice->GetData()->GetSourceName(), source);
  voice->Pause(false, 1.0f);  // not paused: nothing, not even a fade
  Period();
  EXPECT_FLOAT_EQ(Gain(voice), 1.0f);
  voice->Pause(true, kNoFade);
  const uint32_t at = voice->GetClock()->GetTime();
  voice->Pause(true, 1.0f);  // already paused: no fade replaces the pause
  Period();
  EXPECT_EQ(State(voice), AL_PAUSED);
  EXPECT_EQ(voice->GetClock()->GetTime(), at);
  voice->Pause(false, kNoFade);

  voice->Kill(2.0f);
  Period();
  EXPECT_EQ(State(voice), AL_PLAYING);  // still fading out
  voice->Pause(false, kNoFade);         // a resume of a killed voice does nothing
  EXPECT_EQ(State(voice), AL_PLAYING);
  voice->Pause(true, kNoFade);
  EXPECT_TRUE(voice->IsDonePlaying());
  EXPECT_EQ(voice->GetData()->GetSourceName(), TSoundInstanceData::kNone);
}

TEST_F(SoundSystem, StartWithoutAnOpenALSourceIsDoneAndLeaves) {
  Start();
  const std::shared_ptr<TSound> sine = TSound::Get("sfx/sine", true);
  const std::shared_ptr<TSoundInstance> first = sine->Play(true, kNoFade);
  EXPECT_EQ(State(first), AL_PLAYING);
  // Take every source the device has left.
  std::vector<ALuint> taken;
  for (ALuint source; taken.size() < 4096; taken.push_back(source)) {
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;
  }
  TDbgCapture log;
  std::shared_ptr<TSoundInstance> second = sine->Play(true, kNoFade);
  ASSERT_TRUE(second);
  EXPECT_TRUE(log.Contains("no OpenAL source"));
  EXPECT_TRUE(second->IsDonePlaying());
  const std::weak_ptr<TSoundInstance> registered = second;
  second.reset();
  Period();
  EXPECT_TRUE(registered.expired());
  EXPECT_FALSE(first->IsDonePlaying());
  alDeleteSources(static_cast<ALsizei>(taken.size()), taken.data());
}

namespace {

class TRecordingCallback : public TSoundDataSourceCallback {
 public:
  void OnNextSource(std::shared_ptr<TSoundInstance> instance) override {
    mEvents.push_back("next");
    mLastSound = instance->GetSound();
  }
  void OnSoundFinished(std::shared_ptr<TSoundInstance>) override { mEvents.push_back("finished"); }
  std::vector<std::string> mEvents;
  std::shared_ptr<TSound> mLastSound;
};

}  // namespace

TEST_F(SoundSystem, SpoolerHandOversReachTheMainThreadEverySixthFrame) {
  Start();
  const std::shared_ptr<TSound> first = TSound::Get("sfx/sine", true);
  const std::shared_ptr<TSound> second = TSound::Get("sfx/short", true);
  TRecordingCallback callback;
  // Two sounds in one voice: the first ends inside the first buffer.
  auto voice = std::make_shared<TSoundInstance>(first, false);
  voice->PostConstruct();
  voice->GetData()->QueueSource(second->GetSource(), second);
  voice->GetData()->SetCallback(&callback);
  voice->Play(kNoFade);
  mManager->RegisterNewSoundInstance(voice);
  EXPECT_EQ(voice->GetSound(), second);  // handed over by the spooler

  // Records without an instance or a callback are dropped.
  mManager->CallOnNextUpdate({nullptr, &callback, 0});
  mManager->CallOnNextUpdate({voice, nullptr, 0});

  for (int frame = 1; frame <= 5; ++frame) mManager->OnFrameUpdate();
  EXPECT_TRUE(callback.mEvents.empty());
  mManager->OnFrameUpdate();  // the sixth
  EXPECT_EQ(callback.mEvents, std::vector<std::string>{"next"});
  EXPECT_EQ(callback.mLastSound, second);

  // The end waits until the voice has played for the second sound's length.
  Run(100);
  for (int frame = 7; frame <= 12; ++frame) mManager->OnFrameUpdate();
  EXPECT_EQ(callback.mEvents, std::vector<std::string>{"next"});
  Run(200);
  for (int frame = 13; frame <= 17; ++frame) mManager->OnFrameUpdate();
  EXPECT_EQ(callback.mEvents, std::vector<std::string>{"next"});
  mManager->OnFrameUpdate();  // the eighteenth
  EXPECT_EQ(callback.mEvents, (std::vector<std::string>{"next", "finished"}));
}

TEST_F(SoundSystem, WithWarnOnDeadSoundAMusicVoiceWhoseSoundIsGoneIsKilled) {
  TSoundConfigScope warn("warnondeadsound", "1");
  Start();
  std::shared_ptr<TSound> music = TSound::Get("sfx/short?group=1", true);
  std::shared_ptr<TSound> effect = TSound::Get("sfx/short", true);
  const std::shared_ptr<TSoundInstance> song = music->Play(false, kNoFade);
  const std::shared_ptr<TSoundInstance> shot = effect->Play(false, kNoFade);
  EXPECT_EQ(song->GetGroupId(), 1);
  // Both streams fit in their first buffer, so the spoolers let go of the
  // sounds at once; only the callers' handles keep them.
  music.reset();
  effect.reset();
  EXPECT_FALSE(song->GetSound());
  EXPECT_EQ(song->GetGroupId(), 1);  // its own copy
  TDbgCapture log;
  Period(100);
  EXPECT_TRUE(song->IsKilled());
  EXPECT_EQ(log.Count("::IsDonePlaying() notices no owner - calls Kill."), 1u);
  EXPECT_TRUE(log.Contains(":sfx/short.caf]"));
  EXPECT_FALSE(shot->IsKilled());  // an effect plays to its end
  EXPECT_FALSE(shot->IsDonePlaying());
}

TEST_F(SoundSystem, SoundsAreAssetsKeyedByTheirWholeName) {
  Start();
  Put("assets/sfx/buzz.spx", "not a sound anyone reads");
  Put("assets/music/short.ogg", jxsoundtest::Ogg(jxsoundtest::SineF(22050, 1, 22050, kTone, 0.5), 1, 22050));
  TFile::ScanForResources();

  const std::shared_ptr<TSound> plain = TSound::Get("sfx/sine", false);
  const std::shared_ptr<TSound> group0 = TSound::Get("sfx/sine?group=0", false);
  ASSERT_TRUE(plain && group0);
  EXPECT_NE(plain, group0);
  EXPECT_EQ(plain->GetFile(), group0->GetFile());
  EXPECT_EQ(plain->GetLoadState(), TAsset::kNotLoaded);  // loads at first use
  EXPECT_EQ(TSound::Get("sfx/sine", true), plain);  // as registered, loaded or not
  EXPECT_EQ(plain->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_NEAR(group0->GetSoundLength(), 22080 / 22050.0, 1e-4);  // loads it
  EXPECT_EQ(group0->GetLoadState(), TAsset::kLoaded);

  const std::shared_ptr<TSound> options = TSound::Get("music/short?fade,group=12,inmemory", true);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->GetGroup(), 12);
  EXPECT_TRUE(options->IsInMemory());
  EXPECT_EQ(options->GetFile(), str("music/short.ogg"));
  EXPECT_TRUE(std::dynamic_pointer_cast<TMemDataSource>(options->GetSource()));

  const size_t registered = mAssets.GetRegisteredCount();
  EXPECT_FALSE(TSound::Get("sfx/nothing", true));
  EXPECT_FALSE(TSound::Get("", true));
  EXPECT_EQ(mAssets.GetRegisteredCount(), registered);

  // The asset manager hands ".caf", ".ogg" and ".spx" names to sounds; no
  // source reads ".spx", so such a sound fails once and stays failed.
  const std::shared_ptr<TSound> viaManager = mAssets.LoadAsset("sfx/sine.caf", false, false)->GetCast<TSound>();
  ASSERT_TRUE(viaManager);
  TDbgCapture log;
  const std::shared_ptr<TSound> buzz = mAssets.LoadAsset("sfx/buzz", true, false)->GetCast<TSound>();
  ASSERT_TRUE(buzz);
  EXPECT_EQ(buzz->GetLoadState(), TAsset::kLoadFailed);
  EXPECT_FALSE(buzz->Play(false, kNoFade));
  EXPECT_FALSE(TSound::Get("sfx/buzz.spx", true)->Play(false, kNoFade));
  EXPECT_EQ(buzz->GetSoundLength(), 0.0f);
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"TSound Loader: No valid sound file found: sfx/buzz.spx"});
}

// A sound with no file is named in one line when it is asked for, once
// for its name whatever its options or how often (a level asks for its
// sounds at every start); another missing sound gets its own line, a
// found one none.
TEST_F(SoundSystem, AMissingSoundIsNamedInOneLineHoweverOftenItIsAskedFor) {
  Start();
  TDbgCapture log;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(TSound::Get("sfx/absent.caf?group=0", true));
    EXPECT_FALSE(TSound::Get("sfx/absent.caf?group=1,inmemory", false));
  }
  EXPECT_TRUE(TSound::Get("sfx/sine.caf?group=0", true));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Sound sfx/absent.caf cannot be found; it is not played"});
  EXPECT_FALSE(TSound::Get("sfx/other_absent", true));
  EXPECT_EQ(log.Count("cannot be found"), 2u);
  EXPECT_EQ(log.Count("sfx/other_absent"), 1u);
}

// The start observer sees each instance as it starts, once, in order; a
// cleared observer sees none.
TEST_F(SoundSystem, TheStartObserverSeesEachInstanceAsItStarts) {
  Start();
  std::vector<std::shared_ptr<TSoundInstance>> seen;
  mManager->SetStartObserver([&](const std::shared_ptr<TSoundInstance>& instance) { seen.push_back(instance); });
  const std::shared_ptr<TSoundInstance> shot = TSound::Get("sfx/sine", true)->Play(false, kNoFade);
  const std::shared_ptr<TSoundInstance> loop = TSound::Get("sfx/sine?group=1", true)->Play(true, kNoFade);
  Period();
  mManager->SetStartObserver(nullptr);
  const std::shared_ptr<TSoundInstance> late = TSound::Get("sfx/sine", true)->Play(false, kNoFade);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], shot);
  EXPECT_EQ(seen[1], loop);
  EXPECT_EQ(seen[0]->GetSound()->GetFile(), shot->GetSound()->GetFile());
}
