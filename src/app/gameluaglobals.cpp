/*
 * Gives the window scripts the game's own functions and numbers as Lua globals. Two bind callbacks
 * are registered as Lua modules: one binds the functions, the other replays a stored list of
 * numbers. SetNumber writes each number to that list and also to the live window script, so
 * scripts made earlier and later see the same value. The functions behind the globals are short:
 * they forward to settings, the platform and the window manager, or read and write the flags and
 * function pointers in SGameShellState.
 */
#include "app/gameluaglobals.h"

#include <cmath>
#include <utility>
#include <vector>

#include "app/addons/devicehelpers.h"
#include "app/gameshell.h"
#include "app/gameshellstate.h"
#include "app/settings.h"
#include "compat/cv40/shims.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/lua/binding.h"
#include "core/platform.h"
#include "core/services.h"
#include "core/window/lua_modules.h"
#include "core/window/modal_window.h"
#include "core/window/platform_globals.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

constexpr const char* kGlobalsModule = "game";
constexpr const char* kNumbersModule = "gamenumbers";
constexpr int kAnonymousScores = 1;

// The numbers every window script gets, in the order they were set.
struct SGameLuaNumbers {
  std::vector<std::pair<str, double>> mValues;

  // Overwrites a known name in place, so each name occurs once and keeps its first position.
  // Setting "kDrawScale" to 1 and then to 2 leaves one entry holding 2.
  void Set(const char* name, double value) {
    for (auto& entry : mValues)
      if (entry.first == name) {
        entry.second = value;
        return;
      }
    mValues.emplace_back(str(name), value);
  }
};

SGameLuaNumbers& Numbers() { return CV52::TEngineServices::Get().mProcessState.Get<SGameLuaNumbers>(); }

void BindGameGlobals(CV52::TWindowScript& script) {
  // The quoted names are what scripts call, independent of the C++ names: GetRandomRange reaches
  // GetRandomRangeLua. Renaming a C++ function is harmless, while changing a string breaks the
  // scripts that use it.
  lua_State* L = script.GetOwnState();
  CV52::jxLuaBind(L, "GetRandomRange", &GetRandomRangeLua);
  CV52::jxLuaBind(L, "LaunchPrivacyPolicy", &LaunchPrivacyPolicy);
  CV52::jxLuaBind(L, "PlayComicMusic", &PlayComicMusic);
  CV52::jxLuaBind(L, "InSplashScreen", &InSplashScreen);
  CV52::jxLuaBind(L, "QuitApplication", &QuitApplication);
  CV52::jxLuaBind(L, "InGame", &InGame);
  CV52::jxLuaBind(L, "InQuitConfirm", &InQuitConfirm);
  CV52::jxLuaBind(L, "SettingIsEnabled", &SettingIsEnabled);
  CV52::jxLuaBind(L, "PopTopModal", &CV40::PopTopModal);
  CV52::jxLuaBind(L, "WindowExists", &WindowExists);
  CV52::jxLuaBind(L, "DeviceIsIpad", &DeviceIsIpad);
}

void BindGameNumbers(CV52::TWindowScript& script) {
  // Reads the list when a script is bound, not when the module is registered, so a later script
  // gets the values current at that time.
  for (const auto& [name, value] : Numbers().mValues) script.SetGlobalNumber(name, value);
}

void SetNumber(const char* name, double value) {
  // Stored before the live script is looked up: with no window manager or no script yet, the value
  // still waits in the list for BindGameNumbers.
  Numbers().Set(name, value);
  if (CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance())
    if (CV52::TWindowScript* script = windows->GetScript()) script->SetGlobalNumber(str(name), value);
}

void RegisterNumbersModule() { CV52::TLuaModules::Get().Register(str(kNumbersModule), &BindGameNumbers); }

}  // namespace

void RegisterGameLuaGlobals() { CV52::TLuaModules::Get().Register(str(kGlobalsModule), &BindGameGlobals); }

void SetGameLuaNumbers() {
  using CV52::THandheldPlatform;
  const bool landscape = THandheldPlatform::GetDisplay().orientation == 1;
  const auto dimensions = THandheldPlatform::GetMaxDeviceDimensions(landscape);
  SetNumber("kDeviceScale", THandheldPlatform::GetDeviceScale());
  SetNumber("kDrawScale", THandheldPlatform::GetDrawScale());
  SetNumber("kDevicePaddingX", THandheldPlatform::GetDevicePaddingX());
  SetNumber("kDevicePaddingY", THandheldPlatform::GetDevicePaddingY());
  // The kDeviceScreen and gMaxScreen names carry the same two values, so change them together.
  SetNumber("kDeviceScreenWidth", dimensions.first);
  SetNumber("kDeviceScreenHeight", dimensions.second);
  SetNumber("gMaxScreenWidth", dimensions.first);
  SetNumber("gMaxScreenHeight", dimensions.second);
  SetNumber("gCenterX", 0);
  SetNumber("gCenterY", THandheldPlatform::GetDevicePaddingY());
  // Registered after the numbers are stored, because registration runs the callback at once on
  // scripts already alive and it copies what the list holds then.
  RegisterNumbersModule();
}

void SetCheatsButtonsLuaNumber() {
  // A number rather than a boolean. In Lua 0 counts as true, so a script has to compare the value
  // instead of testing the bare name.
  SetNumber("kUseCheatsButtons", CV52::TConfig::IsEnabled(str(TSettings::kCheatsEnabled)) ? 1 : 0);
  RegisterNumbersModule();
}

int GetRandomRangeLua(int low, int high) { return Utilities::GetRandomRange(low, high); }

void LaunchPrivacyPolicy() {
  TSettings* settings = TSettings::GetInstance();
  // Without a settings object the score mode is unknown and control falls through to the web page.
  if (settings && settings->GetScoreMode() == kAnonymousScores) {
    CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
    // Tested before the push, so no window is created when there is no modal window to put it
    // over.
    if (!windows || !windows->GetTopModalWindow()) return;
    windows->PushModal(new CV52::TModalWindow());
    // The top is read again after the push, since the name and the script belong to the new window
    // and not to the one it covers. The name is set before the script runs, so WindowExists can
    // already find the window from inside that script.
    CV52::TModalWindow* top = windows->GetTopModalWindow();
    if (!top) return;
    top->SetName(str(kPrivacyScript));
    windows->RunScript(top, str(kPrivacyScript));
    return;
  }
  const str page = CV52::TConfig::Get(str(kPrivacyPolicyUrlKey));
  if (page.empty()) {
    CV52::jxWriteDbg("LaunchPrivacyPolicy: \"privacypolicyurl\" is not set; no page is opened");
    return;
  }
  if (CV52::TPlatform* platform = CV52::TPlatform::GetInstance())
    platform->OpenBrowser(page);
  else
    CV52::jxWriteDbg("LaunchPrivacyPolicy: no platform to open the page with");
}

void PlayComicMusic() {
  // A null hook makes the call do nothing.
  if (void (*play)() = SGameShellState::Get().mPlayComicMusic) play();
}

void InSplashScreen(bool on) { SGameShellState::Get().mInSplashScreen = on; }
void InQuitConfirm(bool on) { SGameShellState::Get().mInQuitConfirm = on; }
bool IsInSplashScreen() { return SGameShellState::Get().mInSplashScreen; }
bool IsInQuitConfirm() { return SGameShellState::Get().mInQuitConfirm; }

void QuitApplication() { CV52::TPlatform::Exit(0); }

bool InGame() {
  bool (*inGame)() = SGameShellState::Get().mInGame;
  // With no hook installed the answer is false, the same as when no game is running.
  return inGame && inGame();
}

bool SettingIsEnabled(str key) { return UIUtilities::IsSettingEnabled(key); }

// Starts at the top modal window and climbs through its parents, so only windows on that chain are
// found; a sibling or a child of one of them is not. Without a manager or a modal window the loop
// never runs and the answer is false.
bool WindowExists(str name) {
  CV52::TWindowManager* windows = CV52::TWindowManager::GetInstance();
  for (CV52::TWindow* window = windows ? windows->GetTopModalWindow() : nullptr; window; window = window->GetParent())
    if (window->GetName() == name) return true;
  return false;
}
