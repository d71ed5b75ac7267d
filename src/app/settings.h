// The game's settings: its one facade over the preference store of the
// profiles module (mobile/profiles/profilesmodule.h). Profiles and the
// current profile, each profile's progress through the venues and levels,
// the sound switches, the game and score modes, the launch and exit times,
// the comeback notifications, the play counters and the boost counts; 23 of
// its operations are Lua globals of the window scripts (the Lua module
// "settings", registered after the profiles module's, so its profile
// globals take their place).
//
// Venues are numbered 1 to 15 (1 to 5 the story venues), level indices 0 to
// 9; the global level number of venue v and index l is v * 10 + l - 9.
//
// Store values (global: the store's global slot; profile: the profile in
// "curuser" at the time of the call). Every write saves the store.
//   global  "curuser" (-1), "venue_%d_locked" (-1), "fullscreen",
//           "app_exit_time" and "app_first_launch_time" (4 bytes, seconds
//           since 1970, little-endian; 0 when missing or of another size),
//           "user_has_played_first_session", "notifications" (0),
//           "notifications_alert" (0), "winCount", "lossCount",
//           "starsCount", "correctPlanningChoicesCount",
//           "backButtonPressCount", "%s_count" per boost,
//           "freeGameplayBoostReceived",
//           "convertedUserLevelProgressFromPreviousVersion" (all 0)
//   profile "name" (by index), "musicmute", "effectsmute", "Score%d.%d"
//           (venue, level index + 1), "currentVenue" (1), "currentLevel"
//           (0), "lastVenue" (default "lastMap", itself 1), "lastLevel" (0),
//           "venue_%d_lastlevel" (-1, never lowered), "venue_%d_enabled"
//           (-1), "numIAPReleased" (0), "ratetheapp_version_store"
//           ("-10000"), "fivestarreview_askstate"
//
// The object is one of the game's services (the services context's
// mGameServices). The key of the encrypted stores is the configuration's
// ("encryptionkey", from "settings.xml"); the settings neither set nor log
// it.
//
// Main thread only. Configuration read: "hiscorelocal", "hiscoreanon",
// "version", "cheatsenabled".
#pragma once

#include <cstdint>
#include <memory>

#include "core/hiscores/jxhiscores.h"
#include "core/lua/binding.h"
#include "core/prefs.h"
#include "base/str.h"

struct lua_State;

class TSettings {
 public:
  static constexpr const char* kCheatsEnabled = "cheatsenabled";
  static constexpr int kNumVenues = 15;
  static constexpr int kNumNormalVenues = 5;
  static constexpr int kLevelsPerVenue = 10;
  // The music's volume while the current profile has not muted it.
  static constexpr float kMusicVolume = 0.64f;

  // Deletes the instance there is, makes a new one and answers it.
  static TSettings* CreateSettings();
  static TSettings* GetInstance();
  // Deletes the instance; its Lua globals then do nothing (one log line a
  // call) until the next CreateSettings binds them to the new one.
  static void DeleteSettings();
  // The process-wide anonymous flag (the high scores read it).
  static void SetAnonymous(bool anonymous);
  static bool GetAnonymous();

  ~TSettings();
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  // Defines the 23 globals in `L`, in their order, bound to this instance.
  void RegisterLuaGlobals(lua_State* L);

  // Game mode: 0 story, 1 arcade; any other value is ignored. It names the
  // high scores' table: the high-score window switches it to show the
  // other one, and a level's end sets it to the level's own kind before it
  // files the score.
  void SetCurrentGameMode(int mode);
  int GetCurrentGameMode() const { return mCurrentGameMode; }
  // Score mode: 2 local scores only, 1 anonymous scores, 0 scores with the
  // player's name.
  int GetScoreMode() const { return mScoreMode; }

  // Profiles.
  int GetNumUsers();
  void CreateNewUser(const CV52::str& name);
  // An index at or beyond the number of profiles, or below -1 (with one
  // line), stores -1, no current player, and changes nothing else; -1 is
  // stored as it is. Making the settings runs it on the stored value.
  void SetCurrentUser(int profile);
  int GetCurrentUser();
  void ChangeCurrentUserName(const CV52::str& name);
  // The previous profile becomes current, or the last one left when the
  // first was deleted. An index that is no profile changes nothing.
  void DeleteUser(int profile);
  // Exact comparison, case included.
  bool IsNameInUse(const CV52::str& name);
  CV52::str GetCurrentUserName();
  CV52::str GetUserName(int profile);
  // The profiles module's store; null while there is no profiles module.
  CV52::TPrefsBase* GetPreferences() const;

  // Progress.
  int GetBestScore(int venue, int levelNumber);
  void SetCurrentVenue(int venue);
  int GetCurrentVenue();
  // Also raises the current venue's last level reached to `level`.
  void SetCurrentLevel(int level);
  int GetCurrentLevel();
  int GetLastVenue();
  int GetLastLevel();
  int GetLastLevelReachedForVenue(int venue);
  // Stores `level` unless it is lower than the stored value.
  void SetLastLevelReachedForVenue(int venue, int level);
  int GetVenueLocked(int venue);
  void SetVenueLocked(int venue, bool locked);
  int GetVenueEnabled(int venue);
  void SetVenueEnabled(int venue, bool enabled);
  int GetNumIAPVenuesReleased();
  void SetNumIAPVenuesReleased(int count);
  void SetConvertedUserLevelProgressFromPreviousVersion(bool converted);
  bool GetConvertedUserLevelProgressFromPreviousVersion();
  int GetCurrentLevelGlobal();
  int GetNumCompletedLevelsEstimate();
  int GetNumNormalVenues() { return kNumNormalVenues; }
  int GetPreferenceSettingInt(const CV52::str& key);
  void SetPreferenceSettingInt(const CV52::str& key, int value);

  // Windows, display and sound.
  // Focuses the window of the top modal (or the modal itself) named `name`,
  // none for the empty name; the window losing the focus is told first.
  void SetFocus(const CV52::str& name);
  void InitGameToSettings();
  void SetSoundForCurrentUser();
  // False, with "fullscreen" unchanged, when the platform refuses.
  bool ToggleFullScreen();
  void UpdateFullScreen();
  bool CheatsEnabled();
  bool ShouldShowQPNAds() { return true; }

  // Rate-the-app.
  CV52::str GetRateTheAppVersionStore();
  void SetRateTheAppVersionStore(const CV52::str& version);
  void UpdateRateTheAppFlag();

  // Times, in seconds since 1970 (0: none).
  void MarkAppExitTime();
  uint32_t GetAppExitTime();
  bool IsFirstLaunch();
  bool IsFirstDayOfPlay();
  uint32_t GetFirstLaunchTime();
  void MarkFirstLaunchStartTime();
  void SetHasPlayedFirstSession(bool played);

  // Comeback notifications.
  void ToggleNotifications();
  void SetNotificationsState(bool on);
  bool GetNotificationsState();
  void SetNotificationsSettingsConfirmed(bool confirmed);
  bool GetNotificationsSettingsConfirmed();
  // With notifications on, the eleven comeback notifications from one day
  // to nine weeks from now.
  void ScheduleNotifications();

  // Counters.
  void SetWinCount(int count);
  int GetWinCount();
  void SetLossCount(int count);
  int GetLossCount();
  void SetStarRatingCount(int count);
  int GetStarRatingCount();
  void SetCorrectPlanningChoicesCount(int count);
  int GetCorrectPlanningChoicesCount();
  void SetABTestBackButtonPressCount(int count);
  int GetABTestBackButtonPressCount();

  // Boosts.
  void SetGameplayBoostCount(const CV52::str& boostId, int count);
  int GetGameplayBoostCount(const CV52::str& boostId);
  void SetFreeBoostReceived(bool received);
  bool GetFreeBoostReceived();

  // The game's high scores, owned here; told the current profile's name and
  // the current mode's table.
  CV52::TJxHiscores* GetHiscores() const { return mHiscores.get(); }
  static constexpr const char* kCareerTable = "bellwyn_career";
  static constexpr const char* kEndlessTable = "bellwyn_endlessreception";

  // A whole number of the store as the game takes it: within
  // ±kMaxStoredNumber, so that the sums and products of a few that the game
  // forms (the global level number, a count plus one, the venue's levels
  // open) stay inside int32. A stored value beyond writes one line naming
  // the key, once a key, and reads as the nearer bound. Every read of a
  // number of the store by the game goes through here.
  static constexpr int32_t kMaxStoredNumber = 100000000;
  static int32_t BoundStoredNumber(const CV52::str& key, int32_t value);

  // Read directly by the screens and the level.
  int32_t mCurrentGameMode = 0;
  int32_t mScoreMode = 0;

 private:
  TSettings();

  // The store's value, or the default without a store.
  int32_t ReadInt(const CV52::str& key, int32_t defaultValue, int32_t profile) const;
  CV52::str ReadStr(const CV52::str& key, const CV52::str& defaultValue, int32_t profile) const;
  // Stores and saves; without a store one log line naming the key.
  void WriteInt(const CV52::str& key, int32_t value, int32_t profile);
  void WriteStr(const CV52::str& key, const CV52::str& value, int32_t profile);
  uint32_t ReadTime(const CV52::str& key) const;
  void WriteTime(const CV52::str& key, uint32_t seconds);
  int32_t CurrentProfile() const;

  // Made by the constructor once the configuration holds the store key (it
  // reads the key as it is made); deleted with the settings.
  std::unique_ptr<CV52::TJxHiscores> mHiscores;

  CV52::TLiveness mLiveness;
};
