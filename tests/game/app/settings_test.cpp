// The game's settings on a real preference store, read back after the
// settings and the store were made again from the file on disk.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/net/notifications.h"
#include "core/stringtable.h"
#include "game/app/settings_fixture.h"
#include "host/notify.h"
#include "host/timesource.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TManualTimeScope;

namespace {

using Settings = SettingsFixture;

std::string Text(const str& s) { return s.get_utf8(); }


}  // namespace

// Every key of the table read before anything was written gives its
// default, and every write is on disk: the values come back after a reload.
TEST_F(Settings, EveryKeyHasItsDefaultAndSurvivesAReload) {
  PutProfile(0, "Ann");
  mSettings->SetCurrentUser(0);
  struct SCase {
    const char* what;
    std::function<long long(TSettings&)> read;
    long long before;
    std::function<void(TSettings&)> write;
    long long after;
  };
  const std::vector<SCase> cases = {
      {"current venue", [](TSettings& s) { return s.GetCurrentVenue(); }, 1,
       [](TSettings& s) { s.SetCurrentVenue(4); }, 4},
      {"current level", [](TSettings& s) { return s.GetCurrentLevel(); }, 0,
       [](TSettings& s) { s.SetCurrentLevel(2); }, 2},
      {"last level", [](TSettings& s) { return s.GetLastLevel(); }, 0,
       [](TSettings& s) { s.GetPreferences()->SetInt("lastLevel", 6, 0, true); }, 6},
      {"venue 7's last level", [](TSettings& s) { return s.GetLastLevelReachedForVenue(7); }, -1,
       [](TSettings& s) { s.SetLastLevelReachedForVenue(7, 3); }, 3},
      {"venue 7 locked", [](TSettings& s) { return s.GetVenueLocked(7); }, -1,
       [](TSettings& s) { s.SetVenueLocked(7, false); }, 0},
      {"venue 8 enabled", [](TSettings& s) { return s.GetVenueEnabled(8); }, -1,
       [](TSettings& s) { s.SetVenueEnabled(8, true); }, 1},
      {"venues released", [](TSettings& s) { return s.GetNumIAPVenuesReleased(); }, 0,
       [](TSettings& s) { s.SetNumIAPVenuesReleased(3); }, 3},
      {"converted progress", [](TSettings& s) { return s.GetConvertedUserLevelProgressFromPreviousVersion(); }, 0,
       [](TSettings& s) { s.SetConvertedUserLevelProgressFromPreviousVersion(true); }, 1},
      {"notifications", [](TSettings& s) { return s.GetNotificationsState(); }, 0,
       [](TSettings& s) { s.ToggleNotifications(); }, 1},
      {"notifications confirmed", [](TSettings& s) { return s.GetNotificationsSettingsConfirmed(); }, 0,
       [](TSettings& s) { s.SetNotificationsSettingsConfirmed(true); }, 1},
      {"wins", [](TSettings& s) { return s.GetWinCount(); }, 0, [](TSettings& s) { s.SetWinCount(5); }, 5},
      {"losses", [](TSettings& s) { return s.GetLossCount(); }, 0, [](TSettings& s) { s.SetLossCount(2); }, 2},
      {"stars", [](TSettings& s) { return s.GetStarRatingCount(); }, 0,
       [](TSettings& s) { s.SetStarRatingCount(9); }, 9},
      {"planning choices", [](TSettings& s) { return s.GetCorrectPlanningChoicesCount(); }, 0,
       [](TSettings& s) { s.SetCorrectPlanningChoicesCount(11); }, 11},
      {"back button presses", [](TSettings& s) { return s.GetABTestBackButtonPressCount(); }, 0,
       [](TSettings& s) { s.SetABTestBackButtonPressCount(4); }, 4},
      {"boost count", [](TSettings& s) { return s.GetGameplayBoostCount("boost.a"); }, 0,
       [](TSettings& s) { s.SetGameplayBoostCount("boost.a", 12); }, 12},
      {"free boost", [](TSettings& s) { return s.GetFreeBoostReceived(); }, 0,
       [](TSettings& s) { s.SetFreeBoostReceived(true); }, 1},
      {"script's own key", [](TSettings& s) { return s.GetPreferenceSettingInt("tutorialShown"); }, 0,
       [](TSettings& s) { s.SetPreferenceSettingInt("tutorialShown", 7); }, 7},
      {"exit time", [](TSettings& s) { return s.GetAppExitTime(); }, 0, [](TSettings& s) { s.MarkAppExitTime(); },
       1700000000},
  };
  TManualTimeScope clock(0);
  clock.SetWallSeconds(1700000000);
  for (const SCase& c : cases) EXPECT_EQ(c.read(*mSettings), c.before) << c.what;
  for (const SCase& c : cases) c.write(*mSettings);
  Reload();
  for (const SCase& c : cases) EXPECT_EQ(c.read(*mSettings), c.after) << c.what << " after a reload";
  // Profile values belong to the profile: without a current one they read
  // the global slot's defaults.
  mSettings->SetCurrentUser(-1);
  EXPECT_EQ(mSettings->GetCurrentVenue(), 1);
  EXPECT_EQ(mSettings->GetPreferenceSettingInt("tutorialShown"), 0);
  EXPECT_EQ(mSettings->GetWinCount(), 5) << "the counters are global";
}

TEST_F(Settings, LastVenueFallsBackToLastMapAndTheRateTheAppVersionStartsAtMinus10000) {
  PutProfile(0, "Ann");
  mSettings->SetCurrentUser(0);
  EXPECT_EQ(mSettings->GetLastVenue(), 1);
  Prefs().SetInt("lastMap", 4, 0, true);
  EXPECT_EQ(mSettings->GetLastVenue(), 4);
  Prefs().SetInt("lastVenue", 9, 0, true);
  EXPECT_EQ(mSettings->GetLastVenue(), 9);

  EXPECT_EQ(Text(mSettings->GetRateTheAppVersionStore()), "-10000");
  Prefs().SetInt("fivestarreview_askstate", 3, 0, true);
  CV52::TConfig::Set("version", "2.1");
  mSettings->UpdateRateTheAppFlag();
  Reload();
  EXPECT_EQ(Text(mSettings->GetRateTheAppVersionStore()), "2.1");
  EXPECT_EQ(Prefs().GetInt("fivestarreview_askstate", -1, 0), 0);
  // The same version again leaves the state alone.
  Prefs().SetInt("fivestarreview_askstate", 2, 0, true);
  mSettings->UpdateRateTheAppFlag();
  EXPECT_EQ(Prefs().GetInt("fivestarreview_askstate", -1, 0), 2);
}

// Making the settings stores the validated current profile, -1 for none.
// A store without "curuser" (here a profiles module made again under the
// settings over an empty folder) has no current profile, yet the name
// operations address profile 0.
TEST_F(Settings, WithoutACurrentProfileTheNameOperationsAddressProfileZero) {
  EXPECT_EQ(Prefs().GetInt("curuser", 99, -1), -1) << "stored by the settings when made";
  TProfilesModule::Destroy();
  RemoveStoreFiles();
  ASSERT_NE(TProfilesModule::Create(), nullptr);
  PutProfile(0, "Ann");
  PutProfile(1, "Bob");
  ASSERT_EQ(Prefs().GetInt("curuser", 99, -1), 99) << "no current profile stored";
  EXPECT_EQ(mSettings->GetCurrentUser(), -1);
  EXPECT_EQ(Text(mSettings->GetCurrentUserName()), "Ann");
  mSettings->ChangeCurrentUserName("Cleo");
  Reload();
  EXPECT_EQ(Text(mSettings->GetUserName(0)), "Cleo");
  EXPECT_EQ(Text(mSettings->GetUserName(1)), "Bob");
  EXPECT_EQ(mSettings->GetCurrentUser(), -1);
  EXPECT_TRUE(mSettings->IsNameInUse("Cleo"));
  EXPECT_FALSE(mSettings->IsNameInUse("cleo")) << "names compare with case";
  EXPECT_FALSE(mSettings->IsNameInUse("Ann"));
}

// A new profile takes the current profile's sound switches, or the global
// slot's when none is current, and becomes current with its volumes.
TEST_F(Settings, ANewProfileInheritsTheSwitchesOfTheCurrentOneOrOfTheGlobalSlot) {
  struct SCase {
    const char* what;
    int current;  // -1: none
    int musicMute, effectsMute;
    std::pair<float, float> volumes;
  };
  const SCase cases[] = {
      {"current profile, music muted", 0, 1, 0, {0.75f, 0.0f}},
      {"current profile, effects muted", 0, 0, 1, {0.0f, 0.64f}},
      {"no current profile, the global slot's", -1, 1, 1, {0.0f, 0.0f}},
      {"no current profile, nothing stored", -1, -1, -1, {0.75f, 0.64f}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    RemoveStoreFiles();
    Start();
    PutProfile(0, "Ann");
    mSettings->SetCurrentUser(c.current);
    const int slot = c.current;
    if (c.musicMute >= 0) Prefs().SetInt("musicmute", c.musicMute, slot, true);
    if (c.effectsMute >= 0) Prefs().SetInt("effectsmute", c.effectsMute, slot, true);
    mSettings->CreateNewUser("Bob");
    Reload();
    EXPECT_EQ(mSettings->GetNumUsers(), 2);
    EXPECT_EQ(mSettings->GetCurrentUser(), 1);
    EXPECT_EQ(Text(mSettings->GetCurrentUserName()), "Bob");
    EXPECT_EQ(Prefs().GetInt("musicmute", -1, 1), c.musicMute < 0 ? 0 : c.musicMute);
    EXPECT_EQ(Prefs().GetInt("effectsmute", -1, 1), c.effectsMute < 0 ? 0 : c.effectsMute);
    EXPECT_EQ(Volumes(), c.volumes);
  }
}

TEST_F(Settings, DeletingAProfileMakesThePreviousOrTheLastOneCurrent) {
  for (const char* name : {"Ann", "Bob", "Cleo"}) mSettings->CreateNewUser(name);
  mSettings->SetCurrentUser(0);
  mSettings->DeleteUser(0);
  Reload();
  EXPECT_EQ(mSettings->GetNumUsers(), 2);
  EXPECT_EQ(mSettings->GetCurrentUser(), 1) << "the last profile after the deletion";
  EXPECT_EQ(Text(mSettings->GetCurrentUserName()), "Cleo");
  mSettings->DeleteUser(1);
  EXPECT_EQ(mSettings->GetCurrentUser(), 0);
  EXPECT_EQ(Text(mSettings->GetCurrentUserName()), "Bob");
  mSettings->DeleteUser(0);
  Reload();
  EXPECT_EQ(mSettings->GetNumUsers(), 0);
  EXPECT_EQ(mSettings->GetCurrentUser(), -1) << "deleting the only profile leaves none";
  // An index that is no profile changes nothing.
  mSettings->CreateNewUser("Dan");
  CV52::TDbgCapture log;
  mSettings->DeleteUser(3);
  mSettings->DeleteUser(-1);
  EXPECT_EQ(mSettings->GetNumUsers(), 1);
  EXPECT_EQ(log.Count("TSettings::DeleteUser"), 2u);
}

// An index at or beyond the number of profiles stores -1 and leaves the
// volumes as they were.
TEST_F(Settings, SettingAProfileBeyondTheCountStoresNoneAndLeavesTheVolumes) {
  mSettings->CreateNewUser("Ann");
  Prefs().SetInt("musicmute", 1, 0, true);
  mSettings->SetCurrentUser(0);
  EXPECT_EQ(Volumes(), std::make_pair(0.75f, 0.0f));
  mSound->SetTypeVolume(0, 0.5f);
  mSound->SetTypeVolume(1, 0.25f);
  mSettings->SetCurrentUser(1);
  Reload();
  EXPECT_EQ(mSettings->GetCurrentUser(), -1);
  mSound->SetTypeVolume(0, 0.5f);
  mSound->SetTypeVolume(1, 0.25f);
  mSettings->SetCurrentUser(7);
  EXPECT_EQ(Volumes(), std::make_pair(0.5f, 0.25f));
  EXPECT_EQ(Prefs().GetInt("curuser", 99, -1), -1);
}

// A stored current player that is no profile is read as none when the
// settings are made: -1 stored, one line for a value below -1 (which names
// no slot, so every write of the run for the current player would be
// refused), and the run's values for the current player are saved again.
TEST_F(Settings, AStoredCurrentPlayerBelowMinusOneIsNoCurrentPlayer) {
  const struct {
    int stored;
    size_t lines;
  } cases[] = {{-2, 1}, {-7, 1}, {-2147483647 - 1, 1}, {-1, 0}, {1, 0}, {5, 0}};
  PutProfile(0, "Ann");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Prefs().SetInt("curuser", c.stored, -1, true);
    CV52::TDbgCapture log;
    Reload();
    EXPECT_EQ(mSettings->GetCurrentUser(), -1);
    EXPECT_EQ(Prefs().GetInt("curuser", 99, -1), -1);
    // A value past the store's bound is first brought within it (its own
    // line), and the line on the profile names what was taken.
    const int taken = std::max(c.stored, -100000000);
    EXPECT_EQ(log.Count(str::getFormatted("\"curuser\" %d is not a profile (there are 1); there is no current player",
                                          taken)
                            .get_utf8()),
              c.lines);
    EXPECT_EQ(log.Count("does not exist"), 0u) << "no write for the current player was refused";
    mSettings->SetCurrentVenue(3);
    Reload();
    EXPECT_EQ(mSettings->GetCurrentVenue(), 3);
    mSettings->SetCurrentVenue(1);
  }
}

TEST_F(Settings, VolumesAreThreeQuartersAndAlmostTwoThirdsUnlessMuted) {
  struct SCase {
    int musicMute, effectsMute;  // -1: absent
    std::pair<float, float> volumes;
  };
  const SCase cases[] = {
      {-1, -1, {0.75f, 0.64f}}, {0, 0, {0.75f, 0.64f}}, {1, 0, {0.75f, 0.0f}},
      {0, 1, {0.0f, 0.64f}},    {1, 1, {0.0f, 0.0f}},   {2, 2, {0.75f, 0.64f}},
  };
  mSettings->CreateNewUser("Ann");
  for (const SCase& c : cases) {
    if (c.musicMute >= 0) Prefs().SetInt("musicmute", c.musicMute, 0, true);
    if (c.effectsMute >= 0) Prefs().SetInt("effectsmute", c.effectsMute, 0, true);
    mSettings->SetSoundForCurrentUser();
    EXPECT_EQ(Volumes(), c.volumes) << c.musicMute << "/" << c.effectsMute;
  }
}

TEST_F(Settings, SettingTheLevelRaisesTheVenuesLastLevelButNeverLowersIt) {
  mSettings->CreateNewUser("Ann");
  mSettings->SetCurrentVenue(2);
  struct SCase {
    int stored, level, expected;
  };
  for (const SCase& c : {SCase{5, 3, 5}, SCase{1, 3, 3}, SCase{-1, 0, 0}, SCase{3, 3, 3}}) {
    Prefs().SetInt("venue_2_lastlevel", c.stored, 0, true);
    mSettings->SetCurrentLevel(c.level);
    Reload();
    EXPECT_EQ(mSettings->GetCurrentLevel(), c.level);
    EXPECT_EQ(mSettings->GetLastLevelReachedForVenue(2), c.expected) << c.stored << " then " << c.level;
    EXPECT_EQ(mSettings->GetLastLevelReachedForVenue(3), -1);
  }
  mSettings->SetLastLevelReachedForVenue(2, 1);
  EXPECT_EQ(mSettings->GetLastLevelReachedForVenue(2), 3);
}

TEST_F(Settings, CompletedLevelsEstimateAndGlobalLevelNumber) {
  mSettings->CreateNewUser("Ann");
  EXPECT_EQ(mSettings->GetNumCompletedLevelsEstimate(), 0);
  // 9 counts 10, 4 counts 4, 0 and -1 count nothing; venue 15 is counted,
  // venue 16 is not.
  const std::map<int, int> reached = {{1, 9}, {2, 4}, {3, 0}, {4, -1}, {15, 1}, {16, 9}};
  for (const auto& [venue, level] : reached)
    Prefs().SetInt(str::getFormatted("venue_%d_lastlevel", venue), level, 0, true);
  EXPECT_EQ(mSettings->GetNumCompletedLevelsEstimate(), 15);

  struct SCase {
    int venue, level, global;
  };
  for (const SCase& c : {SCase{3, 0, 21}, SCase{1, 0, 1}, SCase{15, 9, 150}}) {
    mSettings->SetCurrentVenue(c.venue);
    mSettings->SetCurrentLevel(c.level);
    EXPECT_EQ(mSettings->GetCurrentLevelGlobal(), c.global) << c.venue << "." << c.level;
  }
  EXPECT_EQ(mSettings->GetNumNormalVenues(), 5);
  EXPECT_TRUE(mSettings->ShouldShowQPNAds());
}

// The store is the player's file: a number in it that no venue, level or
// count can mean is held within ±100000000 as the settings read it, with
// one line naming the key (once), so that what the game adds and multiplies
// of them stays inside int32.
TEST_F(Settings, StoredNumbersBeyondAnyMeaningAreHeldWithOneLineAKey) {
  CV52::TDbgCapture log;
  mSettings->CreateNewUser("Ann");
  constexpr int kMax = TSettings::kMaxStoredNumber;
  ASSERT_EQ(kMax, 100000000);
  Prefs().SetInt("currentVenue", INT32_MAX, 0, true);
  Prefs().SetInt("currentLevel", INT32_MIN, 0, true);
  for (int venue = 1; venue <= 15; ++venue)
    Prefs().SetInt(str::getFormatted("venue_%d_lastlevel", venue), INT32_MAX, 0, true);
  Prefs().SetInt("winCount", INT32_MAX, -1, true);
  Prefs().SetInt("Score1.1", INT32_MIN, 0, true);
  Prefs().SetInt("curuser", 0, -1, true);
  EXPECT_EQ(mSettings->GetCurrentVenue(), kMax);
  EXPECT_EQ(mSettings->GetCurrentLevel(), -kMax);
  EXPECT_EQ(mSettings->GetCurrentLevelGlobal(), kMax * 10 - kMax - 9);
  EXPECT_EQ(mSettings->GetNumCompletedLevelsEstimate(), 15 * kMax);
  EXPECT_EQ(mSettings->GetBestScore(1, 1), -kMax);
  EXPECT_EQ(mSettings->GetPreferenceSettingInt(str("winCount")), 0) << "a profile's, not the global one";
  mSettings->SetWinCount(mSettings->GetWinCount() + 1);
  EXPECT_EQ(mSettings->GetWinCount(), kMax);
  const struct {
    const char* key;
    const char* value;
  } lines[] = {{"currentVenue", "2147483647"}, {"currentLevel", "-2147483648"}, {"venue_1_lastlevel", "2147483647"},
               {"venue_15_lastlevel", "2147483647"}, {"winCount", "2147483647"}, {"Score1.1", "-2147483648"}};
  for (const auto& l : lines)
    EXPECT_EQ(log.Count(std::string("TSettings: the store's ") + l.key + " is " + l.value + " (-100000000 to "
                        "100000000); "),
              1u)
        << l.key;
  EXPECT_EQ(log.Count("TSettings: the store's winCount is"), 1u) << "once a key, however often it is read";
}

// Times are 4 bytes of seconds since 1970, little-endian; a value of another
// size reads as none.
TEST_F(Settings, FirstLaunchAndFirstDayOfPlayOnTheCalendarClock) {
  TManualTimeScope clock(0);
  clock.SetWallSeconds(1000000);
  EXPECT_TRUE(mSettings->IsFirstLaunch());
  EXPECT_TRUE(mSettings->IsFirstDayOfPlay());
  mSettings->MarkAppExitTime();
  Reload();
  EXPECT_FALSE(mSettings->IsFirstLaunch());
  unsigned char bytes[4] = {};
  ASSERT_EQ(Prefs().GetBinary("app_exit_time", bytes, sizeof bytes, -1), 0);
  EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{0x40, 0x42, 0x0F, 0x00}));

  mSettings->SetHasPlayedFirstSession(true);
  EXPECT_EQ(mSettings->GetFirstLaunchTime(), 1000000u);
  EXPECT_EQ(Prefs().GetInt("user_has_played_first_session", -1, -1), 1);
  // Set once: a later session changes neither.
  clock.SetWallSeconds(1000500);
  mSettings->SetHasPlayedFirstSession(false);
  Reload();
  EXPECT_EQ(mSettings->GetFirstLaunchTime(), 1000000u);
  EXPECT_EQ(Prefs().GetInt("user_has_played_first_session", -1, -1), 1);

  clock.SetWallSeconds(1000000 + 86399);
  EXPECT_TRUE(mSettings->IsFirstDayOfPlay());
  clock.SetWallSeconds(1000000 + 86400);
  EXPECT_FALSE(mSettings->IsFirstDayOfPlay());

  const unsigned char three[3] = {1, 2, 3};
  Prefs().SetBinary("app_exit_time", three, sizeof three, -1, true);
  EXPECT_EQ(mSettings->GetAppExitTime(), 0u);
  EXPECT_TRUE(mSettings->IsFirstLaunch());
}

// Notifications off schedule nothing; on, exactly eleven with the texts of
// the sample content's string table, from one day to nine weeks ahead.
TEST_F(Settings, ComebackNotificationsAreScheduledOnlyWhenOn) {
  TManualTimeScope clock(0);
  CV52::TLocalNotifications::CancelAllNotifications();
  CV52::TStringTable strings;
  std::filesystem::copy_file(SampleContent("assets/strings.xml"), mRoot + "/assets/strings.xml");
  CV52::TFile::ScanForResources();
  ASSERT_TRUE(strings.LoadStringTable("strings.xml"));
  CV52::TEngineServices::Get().mStringTable.Lend(&strings);

  mSettings->ScheduleNotifications();
  EXPECT_TRUE(CV52::TLocalNotificationScheduler::Main().GetScheduled().empty());

  mSettings->SetNotificationsState(true);
  mSettings->ScheduleNotifications();
  const auto scheduled = CV52::TLocalNotificationScheduler::Main().GetScheduled();
  CV52::TEngineServices::Get().mStringTable.Forget(&strings);
  CV52::TLocalNotifications::CancelAllNotifications();
  ASSERT_EQ(scheduled.size(), 11u);
  const std::string day1 = Text(strings.GetString("notifications.comeback1"));
  const std::string day3 = Text(strings.GetString("notifications.comeback2"));
  const std::string week = Text(strings.GetString("notifications.comeback3"));
  ASSERT_NE(day1, "#####");
  ASSERT_NE(day3, "#####");
  ASSERT_NE(week, "#####");
  struct SExpect {
    int64_t seconds;
    std::string text;
    const char* period;
  };
  std::vector<SExpect> expected = {{86400, day1, "1 day"}, {259200, day3, "3 day"}, {604800, week, "7 day"}};
  for (int k = 0; k < 8; ++k) expected.push_back({1209600 + k * 604800, week, "7 day"});
  for (size_t i = 0; i < expected.size(); ++i) {
    const CV52::THostLocalNotification& n = scheduled[i];
    EXPECT_EQ(n.mFireNs / 1000000000, expected[i].seconds) << i;
    EXPECT_EQ(Text(n.mAlertBody), expected[i].text) << i;
    ASSERT_EQ(n.mUserInfo.size(), 1u);
    EXPECT_EQ(Text(n.mUserInfo.begin()->first), "Time_Period");
    EXPECT_EQ(Text(n.mUserInfo.begin()->second), expected[i].period) << i;
  }
  EXPECT_EQ(scheduled.back().mFireNs / 1000000000, 63 * 86400);
}

// Modes: a game mode other than 0 and 1 is ignored; the score mode comes
// from the configuration when the settings are made.
TEST_F(Settings, GameModeAndScoreMode) {
  mSettings->SetCurrentGameMode(1);
  EXPECT_EQ(mSettings->GetCurrentGameMode(), 1);
  mSettings->SetCurrentGameMode(2);
  mSettings->SetCurrentGameMode(-1);
  EXPECT_EQ(mSettings->GetCurrentGameMode(), 1);
  mSettings->SetCurrentGameMode(0);
  EXPECT_EQ(mSettings->mCurrentGameMode, 0);

  struct SCase {
    const char* local;
    const char* anonymous;
    int mode;
  };
  for (const SCase& c : {SCase{"1", "1", 2}, SCase{"1", "0", 2}, SCase{"0", "1", 1}, SCase{"0", "0", 0},
                         SCase{"", "", 0}}) {
    CV52::TConfig::Set("hiscorelocal", c.local);
    CV52::TConfig::Set("hiscoreanon", c.anonymous);
    mSettings = TSettings::CreateSettings();
    EXPECT_EQ(mSettings->GetScoreMode(), c.mode) << c.local << "/" << c.anonymous;
    EXPECT_EQ(mSettings->GetCurrentGameMode(), 0) << "a new instance starts in story mode";
  }
  TSettings::SetAnonymous(true);
  EXPECT_TRUE(TSettings::GetAnonymous());
  CV52::TEngineServices::Reset();
  EXPECT_FALSE(TSettings::GetAnonymous()) << "process state, cleared with the context";
}

// The key of the encrypted stores stays as configured and never reaches the
// log; the store made under it reads back.
TEST_F(Settings, TheStoreKeyComesFromTheConfigurationAndIsNeverLogged) {
  CV52::TDbgCapture log;
  mSettings->CreateNewUser("Ann");
  Reload();
  mSettings = TSettings::CreateSettings();
  EXPECT_EQ(Text(CV52::TConfig::Get(CV52::TConfig::kEncryptionKey)), kKey);
  EXPECT_EQ(Text(mSettings->GetUserName(0)), "Ann");
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  std::ifstream in(mRoot + "/home/user/prefs.dat", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.find("Ann"), std::string::npos) << "the store is enciphered";
}

// Without the profiles module the settings answer the defaults and write
// nothing, each write with one line.
TEST_F(Settings, WithoutTheProfilesModuleReadsAnswerDefaultsAndWritesAreDropped) {
  TProfilesModule::Destroy();
  CV52::TDbgCapture log;
  EXPECT_EQ(mSettings->GetPreferences(), nullptr);
  EXPECT_EQ(mSettings->GetCurrentVenue(), 1);
  EXPECT_EQ(mSettings->GetNumUsers(), 0);
  mSettings->SetWinCount(3);
  EXPECT_EQ(mSettings->GetWinCount(), 0);
  EXPECT_EQ(log.Count("TSettings: no profiles module; \"winCount\" is not stored"), 1u);
  ASSERT_NE(TProfilesModule::Create(), nullptr);
}

// The resolution type picks the folder of pictures added to the resource
// lookup: 2 and 3 "assets_highres", 1 "assets_lowres", others none.
TEST_F(Settings, InitGameToSettingsScansTheFolderOfTheResolutionType) {
  struct SCase {
    const char* technique;
    const char* retina;
  };
  std::set<int> types;
  for (const SCase& c : {SCase{"", ""}, SCase{"iPhone5", ""}, SCase{"", "1"}}) {
    CV52::TFile::ShutDownFileSystem();
    CV52::TFile::SetUserDataDirs((mRoot + "/home/user").c_str(), "", "", "");
    Put("assets_highres/only_high.png", "h");
    Put("assets_lowres/only_low.png", "l");
    CV52::TConfig::Set(CV52::TConfig::kGameDisplayTechnique, c.technique);
    CV52::TConfig::Set(CV52::TConfig::kAllowRetinaAndNonRetina, c.retina);
    const int type = CV52::THandheldPlatform::GetDeviceResolutionType();
    types.insert(type);
    Prefs().SetInt("musicmute", 1, -1, true);
    mSettings->SetCurrentUser(-1);
    mSound->SetTypeVolume(1, 0.5f);
    mSettings->InitGameToSettings();
    EXPECT_EQ(CV52::TFile::Exists("only_high.png"), type == 2 || type == 3) << "type " << type;
    EXPECT_EQ(CV52::TFile::Exists("only_low.png"), type == 1) << "type " << type;
    EXPECT_EQ(Volumes(), std::make_pair(0.75f, 0.0f)) << "the sound switches applied";
  }
  EXPECT_TRUE(types.count(0) && types.count(2)) << "the cases reach no folder and the high-resolution one";
}

// The high scores owned by the settings hear the current profile's name and
// the current mode's table: a score kept in career is not in the endless
// table, and carries the name of the profile current when it was kept; a
// profile index beyond the count leaves the name as it was.
TEST_F(Settings, TheHighScoresHearTheProfileNameAndTheModesTable) {
  CV52::TJxHiscores* scores = mSettings->GetHiscores();
  ASSERT_NE(scores, nullptr);
  mSettings->CreateNewUser("Ann");
  mSettings->CreateNewUser("Bea");
  mSettings->SetCurrentUser(0);
  mSettings->SetCurrentGameMode(0);
  scores->KeepScore(120, false, CV52::str());
  mSettings->SetCurrentUser(5);  // beyond the count: still Ann
  scores->KeepScore(80, false, CV52::str());
  ASSERT_EQ(scores->GetScoreCount(true), 2);
  CV52::str name;
  int32_t score = 0;
  ASSERT_TRUE(scores->GetScore(true, 1, nullptr, &name, nullptr, &score, nullptr));
  EXPECT_EQ(std::string(name.get_utf8()), "Ann");
  EXPECT_EQ(score, 80);

  mSettings->SetCurrentGameMode(1);
  EXPECT_EQ(scores->GetScoreCount(true), 0);
  mSettings->SetCurrentUser(1);
  scores->KeepScore(300, false, CV52::str());
  ASSERT_TRUE(scores->GetScore(true, 0, nullptr, &name, nullptr, &score, nullptr));
  EXPECT_EQ(std::string(name.get_utf8()), "Bea");
  mSettings->SetCurrentGameMode(2);  // ignored: the endless table stays
  EXPECT_EQ(scores->GetScoreCount(true), 1);
  mSettings->SetCurrentGameMode(0);
  EXPECT_EQ(scores->GetScoreCount(true), 2);

  // Kept in the enciphered store across a launch.
  Reload();
  mSettings->SetCurrentGameMode(1);
  EXPECT_EQ(mSettings->GetHiscores()->GetScoreCount(true), 1);
}
