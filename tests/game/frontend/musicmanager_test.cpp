// The music manager on a sound manager that mixes into an OpenAL Soft
// loopback device: the menu music starts once however often it is asked
// for, the comic music stops it and a later menu music starts over from its
// beginning; with another program's audio the music plays at volume 0;
// KillAllSounds stops the whole music group and lets both tracks go; a
// missing or damaged track plays nothing. The application reaches the
// comic music and the stop through the shell's links.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/gameluaglobals.h"
#include "app/gameshellstate.h"
#include "compat/cv40/shims.h"
#include "core/services.h"
#include "core/sound/sound_system_fixture.h"
#include "frontend/musicmanager.h"
#include "host/audiosession.h"

namespace {

using namespace CV52;

// The menu track: half a second at 441 Hz, then half a second at 882 Hz,
// so where it plays from shows. The comic track is 630 Hz, the other
// music-group sound 300 Hz, the effect 1000 Hz.
constexpr double kMenuStartHz = 441.0, kMenuEndHz = 882.0, kComicHz = 630.0, kOtherMusicHz = 300.0,
                 kEffectHz = 1000.0;

class MusicManagerTest : public TSoundSystemTest {
 protected:
  void SetUp() override {
    TSoundSystemTest::SetUp();
    if (HasFatalFailure()) return;
    TEngineServices::Get().mGameServices.Remove<TMusicManager>();
    mOtherAudio = TAudioSession::GetOtherAudioIsPlaying() != 0;
  }
  void TearDown() override {
    TEngineServices::Get().mGameServices.Remove<TMusicManager>();
    SGameShellState::Get().mPlayComicMusic = nullptr;
    SGameShellState::Get().mKillAllSounds = nullptr;
    TAudioSession::SetOtherAudioPlaying(mOtherAudio);
    TSoundSystemTest::TearDown();
  }
  void PutMusic() {
    std::vector<int16_t> menu = jxsoundtest::Sine(kRate / 2, 1, kRate, kMenuStartHz, 0.5);
    const std::vector<int16_t> end = jxsoundtest::Sine(kRate / 2, 1, kRate, kMenuEndHz, 0.5);
    menu.insert(menu.end(), end.begin(), end.end());
    Put("assets/audio/music/cannon_in_d.caf", jxsoundtest::Caf(menu, 1, kRate));
    Put("assets/audio/music/uptempo_2.caf", jxsoundtest::Caf(jxsoundtest::Sine(kRate, 1, kRate, kComicHz, 0.5), 1, kRate));
    Put("assets/sfx/othermusic.caf", jxsoundtest::Caf(jxsoundtest::Sine(kRate, 1, kRate, kOtherMusicHz, 0.5), 1, kRate));
    Put("assets/sfx/effect.caf", jxsoundtest::Caf(jxsoundtest::Sine(kRate, 1, kRate, kEffectHz, 0.5), 1, kRate));
    TFile::ScanForResources();
  }
  // The amplitudes of the tones in the next `ms` of the mix (with the
  // streaming step after it).
  struct SLevels {
    double menuStart, menuEnd, comic, other, effect;
  };
  SLevels Listen(int ms) {
    const std::vector<float> left = Period(ms);
    const auto at = [&](double hz) { return jxsoundtest::ToneAmplitude(left.data(), left.size(), 1, kRate, hz); };
    return {at(kMenuStartHz), at(kMenuEndHz), at(kComicHz), at(kOtherMusicHz), at(kEffectHz)};
  }
  static TMusicManager& Music() { return *TMusicManager::GetInstance(); }

  bool mOtherAudio = false;
};

// Asked twice, the menu music plays once (one source's level, not two);
// the comic music stops it; asked again, the menu music starts from its
// beginning, not from where it stopped.
TEST_F(MusicManagerTest, TheMenuMusicStartsOnceAndOverAfterTheComicMusic) {
  PutMusic();
  Start();
  Music().PlayMainMenuMusic();
  Music().PlayMainMenuMusic();
  EXPECT_TRUE(Music().IsMenuMusicPlaying());
  Run(20);
  SLevels l = Listen(200);
  EXPECT_GT(l.menuStart, 0.25);
  EXPECT_LT(l.menuStart, 0.6) << "two sources would be twice as loud";
  EXPECT_LT(l.menuEnd, 0.05);
  Listen(300);
  l = Listen(100);
  EXPECT_GT(l.menuEnd, 0.25) << "past its middle";
  EXPECT_LT(l.menuStart, 0.05);

  Music().PlayComicMusic();
  EXPECT_FALSE(Music().IsMenuMusicPlaying());
  EXPECT_TRUE(Music().IsComicMusicPlaying());
  Run(50);
  l = Listen(200);
  EXPECT_GT(l.comic, 0.25);
  EXPECT_LT(l.menuStart, 0.02);
  EXPECT_LT(l.menuEnd, 0.02);

  Music().PlayMainMenuMusic();
  EXPECT_TRUE(Music().IsMenuMusicPlaying());
  EXPECT_FALSE(Music().IsComicMusicPlaying());
  Run(50);
  l = Listen(200);
  EXPECT_GT(l.menuStart, 0.25) << "from the beginning";
  EXPECT_LT(l.menuEnd, 0.05);
  EXPECT_LT(l.comic, 0.02);
}

// With another program playing audio the music group's volume drops to 0
// before the menu music starts.
TEST_F(MusicManagerTest, OtherAudioSilencesTheMenuMusic) {
  PutMusic();
  Start();
  TAudioSession::SetOtherAudioPlaying(true);
  Music().PlayMainMenuMusic();
  EXPECT_TRUE(Music().IsMenuMusicPlaying());
  EXPECT_EQ(mManager->GetVolumeForSoundGroup(TMusicManager::kMusicGroup), 0.0f);
  Run(50);
  EXPECT_LT(Listen(200).menuStart, 0.01);
}

// KillAllSounds stops every sound of the music group (the manager's or
// not), leaves the others playing, lets both tracks go and clears both
// flags; the tracks load again on their next use.
TEST_F(MusicManagerTest, KillAllSoundsStopsTheMusicGroupAndLetsTheTracksGo) {
  PutMusic();
  Start();
  Music().PlayComicMusic();
  Music().PlayMainMenuMusic();
  ASSERT_TRUE(CV40::TSound_Get(str("sfx/othermusic.caf"), true, TMusicManager::kMusicGroup)->Play(true, 0));
  ASSERT_TRUE(CV40::TSound_Get(str("sfx/effect.caf"), true, 0)->Play(true, 0));
  ASSERT_NE(Music().GetComicMusic(), nullptr);
  Run(50);
  SLevels l = Listen(200);
  EXPECT_GT(l.menuStart, 0.25);
  EXPECT_GT(l.other, 0.25);
  EXPECT_GT(l.effect, 0.25);

  Music().KillAllSounds();
  EXPECT_FALSE(Music().IsMenuMusicPlaying());
  EXPECT_FALSE(Music().IsComicMusicPlaying());
  EXPECT_EQ(Music().GetMenuMusic(), nullptr);
  EXPECT_EQ(Music().GetComicMusic(), nullptr);
  Run(50);
  l = Listen(200);
  EXPECT_LT(l.menuStart, 0.02);
  EXPECT_LT(l.other, 0.02);
  EXPECT_GT(l.effect, 0.25);

  Music().PlayMainMenuMusic();
  Run(50);
  EXPECT_GT(Listen(200).menuStart, 0.25);
}

// A missing track leaves its handle empty and plays nothing; a damaged one
// the same once it fails to decode; the other track still plays.
TEST_F(MusicManagerTest, AMissingOrDamagedTrackPlaysNothing) {
  Put("assets/audio/music/uptempo_2.caf", "caff but nothing a decoder can read");
  TFile::ScanForResources();
  Start();
  Music().PlayMainMenuMusic();
  EXPECT_EQ(Music().GetMenuMusic(), nullptr);
  EXPECT_FALSE(Music().IsMenuMusicPlaying());
  Music().PlayComicMusic();
  EXPECT_EQ(Music().GetComicMusic(), nullptr);
  EXPECT_FALSE(Music().IsComicMusicPlaying());
  Run(50);
  const SLevels l = Listen(200);
  EXPECT_LT(l.menuStart + l.comic, 0.01);
  Music().KillAllSounds();

  PutMusic();
  Music().PlayMainMenuMusic();
  Run(50);
  EXPECT_GT(Listen(200).menuStart, 0.25);
}

// The application's PlayComicMusic and its exit's stop reach the manager
// through the links it fills.
TEST_F(MusicManagerTest, TheShellReachesTheMusicThroughItsLinks) {
  PutMusic();
  Start();
  SGameShellState::Get().mPlayComicMusic = nullptr;
  SGameShellState::Get().mKillAllSounds = nullptr;
  TMusicManager::LinkToShell();
  PlayComicMusic();
  EXPECT_TRUE(Music().IsComicMusicPlaying());
  Run(50);
  EXPECT_GT(Listen(200).comic, 0.25);
  SGameShellState::KillAllSounds();
  EXPECT_FALSE(Music().IsComicMusicPlaying());
  EXPECT_EQ(Music().GetComicMusic(), nullptr);
  Run(50);
  EXPECT_LT(Listen(200).comic, 0.02);
}

}  // namespace
