/*
 * Keeps the game's lasting state as named numbers, strings and four-byte times in the preferences
 * store of the profiles module, each under a profile's number or in a global slot. The read and
 * write helpers look the store up on each call; without one, reads give a default and writes are
 * reported and dropped. The current profile's number is itself a stored value and decides where
 * per-profile calls land, so it has to be set before them. One instance lives in the service
 * registry, and a Lua module offers part of its methods to window scripts.
 */
#include "app/settings.h"

#include <climits>
#include <map>
#include <memory>

#include "core/config.h"
#include "base/debug.h"
#include "core/display.h"
#include "core/file/file.h"
#include "core/logonce.h"
#include "core/net/notifications.h"
#include "core/platform.h"
#include "core/services.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/window/lua_modules.h"
#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "mobile/profiles/profilesmodule.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::jxWriteDbg;
using CV52::str;

namespace {

// The slot shared by all profiles. It is the same number as "no current player", so per-profile
// calls made without a player read and write the global slot.
constexpr int32_t kGlobal = -1;
const char* const kSettingsLuaModule = "settings";

const char* const kCurUser = "curuser";
const char* const kName = "name";
const char* const kMusicMute = "musicmute";
const char* const kEffectsMute = "effectsmute";
const char* const kCurrentVenue = "currentVenue";
const char* const kCurrentLevel = "currentLevel";
const char* const kLastVenue = "lastVenue";
const char* const kLastMap = "lastMap";
const char* const kLastLevel = "lastLevel";
const char* const kNumIAPReleased = "numIAPReleased";
const char* const kRateTheAppVersionStore = "ratetheapp_version_store";
// A profile with no stored version reads this text. It differs from a configured version such as
// "1.2", so UpdateRateTheAppFlag then takes its reset path.
const char* const kRateTheAppVersionDefault = "-10000";
const char* const kFiveStarAskState = "fivestarreview_askstate";
const char* const kFullScreen = "fullscreen";
const char* const kAppExitTime = "app_exit_time";
const char* const kAppFirstLaunchTime = "app_first_launch_time";
const char* const kHasPlayedFirstSession = "user_has_played_first_session";
const char* const kNotifications = "notifications";
const char* const kNotificationsAlert = "notifications_alert";
const char* const kWinCount = "winCount";
const char* const kLossCount = "lossCount";
const char* const kStarsCount = "starsCount";
const char* const kCorrectPlanningChoices = "correctPlanningChoicesCount";
const char* const kBackButtonPressCount = "backButtonPressCount";
const char* const kFreeBoostReceived = "freeGameplayBoostReceived";
const char* const kConvertedProgress = "convertedUserLevelProgressFromPreviousVersion";

constexpr uint32_t kSecondsPerDay = 86400;
constexpr float kEffectsVolume = 0.75f;

// The process-wide anonymous flag, in the context's process state.
struct SAnonymousScores {
  // Lives outside the settings object, so the flag can be set before there is an instance and
  // survives the instance being replaced.
  bool mAnonymous = false;
};

// The "settings" Lua module: the globals of the settings of the moment.
void BindSettingsGlobals(CV52::TWindowScript& script) {
  // The instance is looked up when a script is bound, so a script made after a replacement gets
  // the new settings; with no instance nothing is bound.
  if (TSettings* settings = TSettings::GetInstance()) settings->RegisterLuaGlobals(script.GetOwnState());
}

// Key names made from numbers and identifiers.
str VenueKey(const char* format, int venue) { return str::getFormatted(format, venue); }

}  // namespace

// --- Life cycle -------------------------------------------------------------

TSettings* TSettings::CreateSettings() {
  // The old instance has to go before the module is registered below: its destructor unregisters
  // the module by name and would otherwise take the new registration away.
  DeleteSettings();
  TSettings* settings = CV52::TEngineServices::Get().mGameServices.Install(std::unique_ptr<TSettings>(new TSettings()));
  // The module binds the globals on every live window script now and on
  // each later one, to this instance.
  CV52::TLuaModules::Get().Register(str(kSettingsLuaModule), &BindSettingsGlobals);
  return settings;
}

TSettings* TSettings::GetInstance() { return CV52::TEngineServices::Get().mGameServices.Find<TSettings>(); }

// Remove hands back ownership before reset destroys the object, so the destructor no longer finds
// itself in the registry and skips its own removal.
void TSettings::DeleteSettings() { CV52::TEngineServices::Get().mGameServices.Remove<TSettings>().reset(); }

void TSettings::SetAnonymous(bool anonymous) {
  CV52::TEngineServices::Get().mProcessState.Get<SAnonymousScores>().mAnonymous = anonymous;
}

bool TSettings::GetAnonymous() { return CV52::TEngineServices::Get().mProcessState.Get<SAnonymousScores>().mAnonymous; }

TSettings::TSettings() {
  // The key of the encrypted stores is already in the configuration (from
  // "settings.xml"); it is left as configured. Without one each store says
  // so and leaves its file alone.
  mHiscores = std::make_unique<CV52::TJxHiscores>(true);
  // Needs mHiscores from the line above, because the table name is passed on only when the score
  // object exists.
  SetCurrentGameMode(0);
  // Sends the stored number back through the setter's checks: a number that no longer names a
  // profile becomes -1, and a valid one sets the score profile's name and the volumes.
  SetCurrentUser(GetCurrentUser());
  // The local-only switch wins: with both switches on, the mode is 2.
  if (CV52::TConfig::IsEnabled(str(CV52::TConfig::kHiscoreLocalOnly)))
    mScoreMode = 2;
  else if (CV52::TConfig::IsEnabled(str(CV52::TConfig::kHiscoreAnonymous)))
    mScoreMode = 1;
  else
    mScoreMode = 0;
}

// The registry entry is given up with release and not reset, since this object is already being
// destroyed and a reset would run the destructor a second time.
TSettings::~TSettings() {
  // Deleted by its owner's hand rather than DeleteSettings: no longer
  // answered.
  if (GetInstance() == this) CV52::TEngineServices::Get().mGameServices.Remove<TSettings>().release();
  if (CV52::TLuaModules* modules = CV52::TLuaModules::Peek()) modules->Unregister(str(kSettingsLuaModule));
}

void TSettings::RegisterLuaGlobals(lua_State* L) {
  if (!L) return;
  // A Lua state can outlive this object, for instance when CreateSettings replaces it, so each
  // binding below gets this token along with the object's address.
  const auto alive = mLiveness.Token();
  using CV52::jxLuaBind;
  jxLuaBind(L, "ToggleFullScreen", this, &TSettings::ToggleFullScreen, alive);
  jxLuaBind(L, "SetCurrentGameMode", this, &TSettings::SetCurrentGameMode, alive);
  jxLuaBind(L, "GetNumUsers", this, &TSettings::GetNumUsers, alive);
  jxLuaBind(L, "CreateNewUser", this, &TSettings::CreateNewUser, alive);
  jxLuaBind(L, "SetCurrentUser", this, &TSettings::SetCurrentUser, alive);
  jxLuaBind(L, "GetCurrentUser", this, &TSettings::GetCurrentUser, alive);
  jxLuaBind(L, "ChangeCurrentUserName", this, &TSettings::ChangeCurrentUserName, alive);
  jxLuaBind(L, "DeleteUser", this, &TSettings::DeleteUser, alive);
  jxLuaBind(L, "IsNameInUse", this, &TSettings::IsNameInUse, alive);
  jxLuaBind(L, "GetBestScore", this, &TSettings::GetBestScore, alive);
  jxLuaBind(L, "SetCurrentVenue", this, &TSettings::SetCurrentVenue, alive);
  jxLuaBind(L, "SetCurrentLevel", this, &TSettings::SetCurrentLevel, alive);
  jxLuaBind(L, "GetCurrentVenue", this, &TSettings::GetCurrentVenue, alive);
  jxLuaBind(L, "GetCurrentLevel", this, &TSettings::GetCurrentLevel, alive);
  jxLuaBind(L, "GetPreferenceSettingInt", this, &TSettings::GetPreferenceSettingInt, alive);
  jxLuaBind(L, "SetPreferenceSettingInt", this, &TSettings::SetPreferenceSettingInt, alive);
  // The one binding whose script name differs from its method's name.
  jxLuaBind(L, "CustomSetFocus", this, &TSettings::SetFocus, alive);
  jxLuaBind(L, "GetCurrentLevelGlobal", this, &TSettings::GetCurrentLevelGlobal, alive);
  jxLuaBind(L, "GetNumCompletedLevelsEstimate", this, &TSettings::GetNumCompletedLevelsEstimate, alive);
  jxLuaBind(L, "GetNumNormalVenues", this, &TSettings::GetNumNormalVenues, alive);
  jxLuaBind(L, "IsFirstLaunch", this, &TSettings::IsFirstLaunch, alive);
  jxLuaBind(L, "GetFreeBoostReceived", this, &TSettings::GetFreeBoostReceived, alive);
  jxLuaBind(L, "ShouldShowQPNAds", this, &TSettings::ShouldShowQPNAds, alive);
}

// --- Store access -------------------------------------------------------------

CV52::TPrefsBase* TSettings::GetPreferences() const {
  // Looked up on each call and not kept, so a module that appears or goes between two calls is
  // noticed. Callers have to handle null.
  TProfilesModule* profiles = TProfilesModule::GetInstance();
  return profiles ? profiles->GetPrefs() : nullptr;
}

// Clamps a number from the store to the range from -kMaxStoredNumber to kMaxStoredNumber. The
// caller gets the clamped number, while the store keeps its own.
int32_t TSettings::BoundStoredNumber(const CV52::str& key, int32_t value) {
  if (value >= -kMaxStoredNumber && value <= kMaxStoredNumber) return value;
  const int32_t taken = value < 0 ? -kMaxStoredNumber : kMaxStoredNumber;
  // Keyed by the key alone: a value read every frame makes nothing after
  // its first line.
  if (CV52::jxFirstReport(key))
    CV52::jxWriteDbg(str::getFormatted("TSettings: the store's %s is %d (%d to %d); %d taken",
                                       CV52::jxLogExcerpt(key), static_cast<int>(value),
                                       static_cast<int>(-kMaxStoredNumber), static_cast<int>(kMaxStoredNumber),
                                       static_cast<int>(taken)));
  return taken;
}

int32_t TSettings::ReadInt(const CV52::str& key, int32_t defaultValue, int32_t profile) const {
  CV52::TPrefsBase* prefs = GetPreferences();
  // Without a store the default goes back as given; with one, whatever GetInt returns is bounded,
  // a default included.
  return prefs ? BoundStoredNumber(key, prefs->GetInt(key, defaultValue, profile)) : defaultValue;
}

str TSettings::ReadStr(const CV52::str& key, const str& defaultValue, int32_t profile) const {
  CV52::TPrefsBase* prefs = GetPreferences();
  return prefs ? prefs->GetStr(key, defaultValue, profile) : defaultValue;
}

// Applies no bound: a number beyond kMaxStoredNumber is handed over as it is and clamped when it
// is read back.
void TSettings::WriteInt(const CV52::str& key, int32_t value, int32_t profile) {
  if (CV52::TPrefsBase* prefs = GetPreferences())
    prefs->SetInt(key, value, profile, true);
  else
    jxWriteDbg("TSettings: no profiles module; \"" + key + "\" is not stored");
}

void TSettings::WriteStr(const CV52::str& key, const str& value, int32_t profile) {
  if (CV52::TPrefsBase* prefs = GetPreferences())
    prefs->SetStr(key, value, profile, true);
  else
    jxWriteDbg("TSettings: no profiles module; \"" + key + "\" is not stored");
}

// Reads a time from the global slot in two steps: a call without a buffer asks for the size, which
// must be exactly 4, and a second call fills the bytes and must return 0. A result of 0 means
// there is no time.
uint32_t TSettings::ReadTime(const CV52::str& key) const {
  CV52::TPrefsBase* prefs = GetPreferences();
  unsigned char bytes[4] = {0, 0, 0, 0};
  // A value of any other size, or none, is no time.
  if (!prefs || prefs->GetBinary(key, nullptr, 0, kGlobal) != static_cast<int32_t>(sizeof bytes) ||
      prefs->GetBinary(key, bytes, sizeof bytes, kGlobal) != 0)
    return 0;
  // Joins the bytes lowest first, whatever the machine's own byte order, so this must match
  // WriteTime: the bytes 80 51 01 00 in hexadecimal give 86400. Each byte is widened before its
  // shift, since a plain int shifted by 24 could reach the sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void TSettings::WriteTime(const CV52::str& key, uint32_t seconds) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(seconds), static_cast<unsigned char>(seconds >> 8),
                                  static_cast<unsigned char>(seconds >> 16), static_cast<unsigned char>(seconds >> 24)};
  if (CV52::TPrefsBase* prefs = GetPreferences())
    prefs->SetBinary(key, bytes, sizeof bytes, kGlobal, true);
  else
    jxWriteDbg("TSettings: no profiles module; \"" + key + "\" is not stored");
}

// Gives -1 when nothing is stored, when there is no store and when SetCurrentUser has cleared the
// player.
int32_t TSettings::CurrentProfile() const { return ReadInt(kCurUser, -1, kGlobal); }

namespace {

// The calendar's seconds since 1970 as the 32 bits the store keeps.
uint32_t NowSeconds() {
  // The value becomes a 64-bit integer first, so the last step is a plain integer conversion that
  // keeps the low 32 bits. The count starts again from 0 in the year 2106.
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(UIUtilities::GetCurrentEpochTime())));
}

}  // namespace

// --- Modes and profiles -------------------------------------------------------

void TSettings::SetCurrentGameMode(int mode) {
  // Any other mode is ignored, and both the mode and the score table stay as they were. The mode
  // is held in memory and not stored, so a new instance starts at 0.
  if (mode != 0 && mode != 1) return;
  mCurrentGameMode = mode;
  if (mHiscores) mHiscores->SetProperty(CV52::TJxHiscores::kTableName, str(mode == 0 ? kCareerTable : kEndlessTable));
}

int TSettings::GetNumUsers() {
  CV52::TPrefsBase* prefs = GetPreferences();
  return prefs ? prefs->GetNumUsers() : 0;
}

void TSettings::CreateNewUser(const str& name) {
  // Profiles are numbered from 0, so the present count is the new profile's number: with profiles
  // 0 and 1 the new one is 2.
  const int n = GetNumUsers();
  WriteStr(kName, name, n);
  // The new profile takes the current profile's switches: with none current,
  // the global slot's.
  const int32_t current = CurrentProfile();
  WriteInt(kMusicMute, ReadInt(kMusicMute, 0, current), n);
  WriteInt(kEffectsMute, ReadInt(kEffectsMute, 0, current), n);
  // Has to come last: the call checks n against a fresh count of profiles, which must include the
  // new one by then, and sets the volumes from the switches written above.
  SetCurrentUser(n);
}

// Stores a number that names a profile, or -1 for no player; anything else is stored as -1. With
// three profiles, 0 to 2 are taken, while 3 and -2 both end as -1, and -2 is also logged.
void TSettings::SetCurrentUser(int profile) {
  const int n = GetNumUsers();
  if (profile >= n || profile < -1) {
    // Below -1 names no slot at all: kept, every write of the run for "the
    // current player" would be refused.
    if (profile < -1)
      jxWriteDbg(str::getFormatted("TSettings::SetCurrentUser: \"%s\" %d is not a profile (there are %d); there is "
                                   "no current player",
                                   kCurUser, profile, n));
    WriteInt(kCurUser, -1, kGlobal);
    return;
  }
  // Stored before the steps below, because both the name and the volumes are found by reading the
  // current profile from the store again.
  WriteInt(kCurUser, profile, kGlobal);
  // With no player chosen, the score profile's name and the volumes stay as they last were.
  if (profile < 0) return;
  if (mHiscores) mHiscores->SetProperty(CV52::TJxHiscores::kProfileName, GetCurrentUserName());
  SetSoundForCurrentUser();
}

int TSettings::GetCurrentUser() { return CurrentProfile(); }

void TSettings::ChangeCurrentUserName(const str& name) { WriteStr(kName, name, ReadInt(kCurUser, 0, kGlobal)); }

void TSettings::DeleteUser(int profile) {
  CV52::TPrefsBase* prefs = GetPreferences();
  const int n = GetNumUsers();
  if (!prefs || profile < 0 || profile >= n) {
    jxWriteDbg(str::getFormatted("TSettings::DeleteUser: %d is not a profile (there are %d); nothing changed",
                                 profile, n));
    return;
  }
  // The range check above has to come first, since the cast would turn -1 into the largest
  // unsigned number.
  prefs->DeleteUser(static_cast<unsigned>(profile));
  // Moves to the profile before the deleted one, or to the last one left when profile 0 went.
  // Deleting 2 selects 1; deleting 0 of three leaves two and selects 1; deleting the sole profile
  // gives 0 - 1 = -1, no player. The count is read again because n still includes the deleted
  // profile.
  SetCurrentUser(profile - 1 >= 0 ? profile - 1 : GetNumUsers() - 1);
}

// Compares the name with each profile's in turn. A profile without a stored name reads as empty,
// so an empty name is in use as soon as there is such a profile.
bool TSettings::IsNameInUse(const str& name) {
  const int n = GetNumUsers();
  for (int i = 0; i < n; ++i)
    if (GetUserName(i) == name) return true;
  return false;
}

// When no current player was ever stored this reads profile 0, unlike CurrentProfile, whose
// default is -1.
str TSettings::GetCurrentUserName() { return ReadStr(kName, str(), ReadInt(kCurUser, 0, kGlobal)); }

str TSettings::GetUserName(int profile) { return ReadStr(kName, str(), profile); }

// --- Progress -----------------------------------------------------------------

int TSettings::GetBestScore(int venue, int levelNumber) {
  // Venue 2 and level 5 read the key "Score2.5". The numbers go into the key unchecked, and a pair
  // without a score gives 0.
  return ReadInt(str::getFormatted("Score%d.%d", venue, levelNumber), 0, CurrentProfile());
}

void TSettings::SetCurrentVenue(int venue) { WriteInt(kCurrentVenue, venue, CurrentProfile()); }

// Venues count from 1 and levels from 0, hence the different defaults of the two getters.
int TSettings::GetCurrentVenue() { return ReadInt(kCurrentVenue, 1, CurrentProfile()); }

void TSettings::SetCurrentLevel(int level) {
  WriteInt(kCurrentLevel, level, CurrentProfile());
  // The level is credited to the venue current at this moment, so when both change,
  // SetCurrentVenue has to be called first.
  const int venue = GetCurrentVenue();
  // The furthest level does not go down: with 7 recorded, level 5 leaves it and level 8 raises it.
  // A venue without a record reads -1, so level 0 already counts as progress.
  if (GetLastLevelReachedForVenue(venue) < level) SetLastLevelReachedForVenue(venue, level);
}

int TSettings::GetCurrentLevel() { return ReadInt(kCurrentLevel, 0, CurrentProfile()); }

int TSettings::GetLastVenue() {
  const int32_t profile = CurrentProfile();
  // The number under "lastMap" is the default for "lastVenue", and 1 is the default for that: with
  // 3 under "lastMap" and nothing under "lastVenue" the result is 3.
  return ReadInt(kLastVenue, ReadInt(kLastMap, 1, profile), profile);
}

int TSettings::GetLastLevel() { return ReadInt(kLastLevel, 0, CurrentProfile()); }

int TSettings::GetLastLevelReachedForVenue(int venue) {
  return ReadInt(VenueKey("venue_%d_lastlevel", venue), -1, CurrentProfile());
}

void TSettings::SetLastLevelReachedForVenue(int venue, int level) {
  // A lower level is dropped; an equal one is simply written again.
  if (level < GetLastLevelReachedForVenue(venue)) return;
  WriteInt(VenueKey("venue_%d_lastlevel", venue), level, CurrentProfile());
}

int TSettings::GetVenueLocked(int venue) {
  // Has three answers: 1 locked, 0 unlocked and -1 not set yet, so a plain truth test would take
  // -1 for locked. The lock is shared by all profiles, while the enabled flag below is kept for
  // each one.
  return ReadInt(VenueKey("venue_%d_locked", venue), -1, kGlobal);
}

void TSettings::SetVenueLocked(int venue, bool locked) {
  WriteInt(VenueKey("venue_%d_locked", venue), locked ? 1 : 0, kGlobal);
}

int TSettings::GetVenueEnabled(int venue) {
  return ReadInt(VenueKey("venue_%d_enabled", venue), -1, CurrentProfile());
}

void TSettings::SetVenueEnabled(int venue, bool enabled) {
  WriteInt(VenueKey("venue_%d_enabled", venue), enabled ? 1 : 0, CurrentProfile());
}

int TSettings::GetNumIAPVenuesReleased() { return ReadInt(kNumIAPReleased, 0, CurrentProfile()); }

void TSettings::SetNumIAPVenuesReleased(int count) { WriteInt(kNumIAPReleased, count, CurrentProfile()); }

void TSettings::SetConvertedUserLevelProgressFromPreviousVersion(bool converted) {
  WriteInt(kConvertedProgress, converted ? 1 : 0, kGlobal);
}

bool TSettings::GetConvertedUserLevelProgressFromPreviousVersion() { return ReadInt(kConvertedProgress, 0, kGlobal) != 0; }

// The fixed 9 goes with the size of a venue and has to change with it. If kLevelsPerVenue is 10,
// venue 1 level 0 gives 1, and venue 2 level 3 gives 20 + 3 - 9 = 14.
int TSettings::GetCurrentLevelGlobal() { return GetCurrentVenue() * kLevelsPerVenue + GetCurrentLevel() - 9; }

int TSettings::GetNumCompletedLevelsEstimate() {
  int total = 0;
  for (int venue = 1; venue <= kNumVenues; ++venue) {
    const int reached = GetLastLevelReachedForVenue(venue);
    // A venue without a record (-1) or with just level 0 reached adds nothing, since no level lies
    // before it.
    if (reached <= 0) continue;
    // Levels count from 0, so the furthest level's number is also the count of levels before it:
    // reaching level 4 adds 4, for levels 0 to 3.
    total += reached;
    // No later level can show that the last one was finished, so reaching it counts as finishing
    // it. In a venue of 10 levels, 8 adds 8 but 9 adds 10.
    if (reached == kLevelsPerVenue - 1) total += 1;
  }
  return total;
}

// The key is used as it comes, so scripts can reach the names listed above too: "musicmute" reads
// the current profile's switch.
int TSettings::GetPreferenceSettingInt(const str& key) { return ReadInt(key, 0, CurrentProfile()); }

// Stores the number and nothing more: a changed mute switch is heard once SetSoundForCurrentUser
// runs again.
void TSettings::SetPreferenceSettingInt(const str& key, int value) {
  if (CV52::TPrefsBase* prefs = GetPreferences())
    prefs->SetInt(key, value, CurrentProfile(), true);
  else
    jxWriteDbg("TSettings::SetPreferenceSettingInt: no profiles module; " + CV52::jxLogExcerpt(key) +
               " is not stored");
}

// --- Windows, display and sound -------------------------------------------------

void TSettings::SetFocus(const str& name) {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) {
    jxWriteDbg("TSettings::SetFocus: no window manager; the focus is unchanged");
    return;
  }
  // Stays null for an empty name or when no modal window is open, and the focus is then cleared.
  CV52::TWindow* target = nullptr;
  if (!name.empty())
    if (CV52::TModalWindow* top = wm->GetTopModalWindow()) target = top->GetChildWindow(name, -1);
  CV52::TWindow* focus = wm->GetFocus();
  // The old window is told before the focus moves and learns which window follows it; a window
  // that keeps the focus is not told.
  if (focus && focus != target) focus->OnLoseFocus(target);
  wm->SetFocus(target);
}

// Sets up the display at the device's full dimensions, then adds the resource folder that suits
// its resolution, and last sets the volumes from the current profile's switches.
void TSettings::InitGameToSettings() {
  CV52::THandheldDisplayMode mode;
  const auto dimensions = CV52::THandheldPlatform::GetMaxDeviceDimensions(true);
  mode.width = dimensions.first;
  mode.height = dimensions.second;
  mode.depth = 0;
  mode.windowed = false;
  mode.second = false;
  mode.deviceWidth = static_cast<uint32_t>(INT_MIN);
  mode.deviceHeight = static_cast<uint32_t>(INT_MIN);
  mode.scaleMode = CV52::THandheldDisplayMode::kScaleDouble;
  mode.orientation = CV52::THandheldDisplayMode::kLandscape;
  CV52::THandheldPlatform::SetDisplay(mode);
  // Types 2 and 3 share the high-resolution folder and type 1 takes the low-resolution one; for
  // any other type no folder is scanned here.
  switch (CV52::THandheldPlatform::GetDeviceResolutionType()) {
    case 2:
    case 3:
      CV52::TFile::ScanFolderForResources(str("assets_highres"), str());
      break;
    case 1:
      CV52::TFile::ScanFolderForResources(str("assets_lowres"), str());
      break;
    default:
      break;
  }
  SetSoundForCurrentUser();
}

void TSettings::SetSoundForCurrentUser() {
  const int32_t profile = CurrentProfile();
  // Exactly 1 mutes; any other stored number leaves the sound on. With no current player the
  // global slot's switches are read.
  const bool musicMuted = ReadInt(kMusicMute, 0, profile) == 1;
  const bool effectsMuted = ReadInt(kEffectsMute, 0, profile) == 1;
  CV52::TSoundManager* sound = CV52::TSoundManager::GetInstance();
  if (!sound) return;
  // Sound type 0 follows the effects switch and type 1 the music switch, and each returns to its
  // fixed volume when unmuted.
  sound->SetTypeVolume(0, effectsMuted ? 0.0f : kEffectsVolume);
  sound->SetTypeVolume(1, musicMuted ? 0.0f : kMusicVolume);
}

bool TSettings::ToggleFullScreen() {
  CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
  if (!platform) {
    jxWriteDbg("TSettings::ToggleFullScreen: no platform; \"fullscreen\" is unchanged");
    return false;
  }
  // The state is taken from the display and not from the store, so the toggle is right even when
  // the stored flag is out of date.
  const bool fullScreen = !platform->GetDisplay().windowed;
  if (!platform->SetFullscreen(!fullScreen)) {
    jxWriteDbg(str::getFormatted("TSettings::ToggleFullScreen: the platform refused %s; \"fullscreen\" is unchanged",
                                 fullScreen ? "windowed" : "full screen"));
    return false;
  }
  // Reached once the platform has accepted the change, so a refusal leaves the stored flag alone.
  // The variable holds the state before the switch, so leaving full screen stores 0.
  WriteInt(kFullScreen, fullScreen ? 0 : 1, kGlobal);
  return true;
}

// Copies the display's present state to the store, for changes that did not come through
// ToggleFullScreen.
void TSettings::UpdateFullScreen() {
  CV52::TPlatform* platform = CV52::TPlatform::GetInstance();
  if (!platform) return;
  WriteInt(kFullScreen, platform->GetDisplay().windowed ? 0 : 1, kGlobal);
}

bool TSettings::CheatsEnabled() { return CV52::TConfig::IsEnabled(str(kCheatsEnabled)); }

// --- Rate-the-app ---------------------------------------------------------------

str TSettings::GetRateTheAppVersionStore() {
  return ReadStr(kRateTheAppVersionStore, str(kRateTheAppVersionDefault), CurrentProfile());
}

void TSettings::SetRateTheAppVersionStore(const str& version) {
  WriteStr(kRateTheAppVersionStore, version, CurrentProfile());
}

// Resets the current profile's ask state when the configured version differs from the stored one,
// then stores the new version so that later calls return at once. The texts are compared for
// equality, so going back to an older version resets it too.
void TSettings::UpdateRateTheAppFlag() {
  const str version = CV52::TConfig::Get(str(CV52::TConfig::kGameVersion));
  if (GetRateTheAppVersionStore() == version) return;
  WriteInt(kFiveStarAskState, 0, CurrentProfile());
  SetRateTheAppVersionStore(version);
}

// --- Times ----------------------------------------------------------------------

void TSettings::MarkAppExitTime() { WriteTime(kAppExitTime, NowSeconds()); }

uint32_t TSettings::GetAppExitTime() { return ReadTime(kAppExitTime); }

// Judged by the exit time, so a run that ends without MarkAppExitTime leaves the next one a first
// launch as well.
bool TSettings::IsFirstLaunch() { return GetAppExitTime() == 0; }

bool TSettings::IsFirstDayOfPlay() {
  const uint32_t first = GetFirstLaunchTime();
  // The day is 86400 seconds from the stored launch and not a calendar day: with a first launch at
  // 1000 the test holds up to 87399. Without a stored launch it also counts as the first day.
  return first == 0 || NowSeconds() < first + kSecondsPerDay;
}

uint32_t TSettings::GetFirstLaunchTime() { return ReadTime(kAppFirstLaunchTime); }

void TSettings::MarkFirstLaunchStartTime() { WriteTime(kAppFirstLaunchTime, NowSeconds()); }

void TSettings::SetHasPlayedFirstSession(bool played) {
  // The launch time is the guard: once one is stored, here or by MarkFirstLaunchStartTime, later
  // calls change neither the flag nor the time.
  if (GetFirstLaunchTime() != 0) return;
  WriteInt(kHasPlayedFirstSession, played ? 1 : 0, kGlobal);
  MarkFirstLaunchStartTime();
}

// --- Notifications ----------------------------------------------------------------

void TSettings::ToggleNotifications() { SetNotificationsState(!GetNotificationsState()); }

void TSettings::SetNotificationsState(bool on) { WriteInt(kNotifications, on ? 1 : 0, kGlobal); }

bool TSettings::GetNotificationsState() { return ReadInt(kNotifications, 0, kGlobal) == 1; }

void TSettings::SetNotificationsSettingsConfirmed(bool confirmed) {
  WriteInt(kNotificationsAlert, confirmed ? 1 : 0, kGlobal);
}

bool TSettings::GetNotificationsSettingsConfirmed() { return ReadInt(kNotificationsAlert, 0, kGlobal) == 1; }

void TSettings::ScheduleNotifications() {
  // With notifications off nothing new is scheduled, but this method does not cancel what was
  // scheduled before.
  if (!GetNotificationsState()) return;
  CV52::TStringTable* strings = CV52::TEngineServices::Get().mStringTable.Get();
  // Without a string table the text is a placeholder, so the notifications are still scheduled.
  auto text = [strings](const char* id) { return strings ? strings->GetString(str(id)) : str("#####"); };
  const str comeback1 = text("notifications.comeback1");
  const str comeback2 = text("notifications.comeback2");
  const str comeback3 = text("notifications.comeback3");
  auto schedule = [](const str& body, unsigned seconds, const char* period) {
    CV52::TLocalNotifications::ScheduleNotification(body, seconds, std::map<str, str>{{str("Time_Period"), str(period)}});
  };
  schedule(comeback1, kSecondsPerDay, "1 day");
  schedule(comeback2, 3 * kSecondsPerDay, "3 day");
  schedule(comeback3, 7 * kSecondsPerDay, "7 day");
  // Goes on weekly after the first three: k = 0 gives day 14 and k = 7 gives day 14 + 49 = 63,
  // which makes eleven notifications in all.
  for (unsigned k = 0; k < 8; ++k) schedule(comeback3, (14 + 7 * k) * kSecondsPerDay, "7 day");
}

// --- Counters -----------------------------------------------------------------------

void TSettings::SetWinCount(int count) { WriteInt(kWinCount, count, kGlobal); }
int TSettings::GetWinCount() { return ReadInt(kWinCount, 0, kGlobal); }
// Like the other counters here, it is shared by all profiles and set as a whole: to add one, a
// caller reads the count and writes it back.
void TSettings::SetLossCount(int count) { WriteInt(kLossCount, count, kGlobal); }
int TSettings::GetLossCount() { return ReadInt(kLossCount, 0, kGlobal); }
void TSettings::SetStarRatingCount(int count) { WriteInt(kStarsCount, count, kGlobal); }
int TSettings::GetStarRatingCount() { return ReadInt(kStarsCount, 0, kGlobal); }
void TSettings::SetCorrectPlanningChoicesCount(int count) { WriteInt(kCorrectPlanningChoices, count, kGlobal); }
int TSettings::GetCorrectPlanningChoicesCount() { return ReadInt(kCorrectPlanningChoices, 0, kGlobal); }
void TSettings::SetABTestBackButtonPressCount(int count) { WriteInt(kBackButtonPressCount, count, kGlobal); }
int TSettings::GetABTestBackButtonPressCount() { return ReadInt(kBackButtonPressCount, 0, kGlobal); }

// --- Boosts ---------------------------------------------------------------------------

void TSettings::SetGameplayBoostCount(const str& boostId, int count) {
  // The id becomes part of the key, so "x" is kept under "x_count", and the getter must build the
  // same text. The counts are shared by all profiles.
  WriteInt((boostId + "_count"), count, kGlobal);
}

int TSettings::GetGameplayBoostCount(const str& boostId) {
  return ReadInt((boostId + "_count"), 0, kGlobal);
}

void TSettings::SetFreeBoostReceived(bool received) { WriteInt(kFreeBoostReceived, received ? 1 : 0, kGlobal); }

// Any number but 0 counts as received, whereas the notification switches have to be exactly 1.
bool TSettings::GetFreeBoostReceived() { return ReadInt(kFreeBoostReceived, 0, kGlobal) != 0; }
