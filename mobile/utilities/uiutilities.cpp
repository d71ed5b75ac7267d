/*
 * Implements helper functions that window scripts call as Lua globals, along with some that are
 * not bound here. RegisterUtilities hands the binder to the Lua module registry, and the binder
 * attaches the functions to a window script's own state. The window helpers find their target by
 * name, starting from the top modal window, and leave things as they are when it is not there.
 * Settings, metrics and host requests go on to the engine's services, with secret settings
 * withheld from scripts. What these functions keep between calls is the coordinate scale, held in
 * the process state.
 */
#include "mobile/utilities/uiutilities.h"

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/config.h"
#include "base/debug.h"
#include "core/game_state.h"
#include "core/lua/binding.h"
#include "core/platformservices.h"
#include "core/services.h"
#include "core/window/button.h"
#include "core/window/lua_modules.h"
#include "core/window/modal_window.h"
#include "core/window/platform_globals.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "host/timesource.h"
#include "host/uuid.h"

using CV52::str;
using CV52::TConfig;
using CV52::TWindow;
using CV52::TWindowManager;
using CV52::jxWriteDbg;

namespace {

const char* const kUtilitiesLuaModule = "utilities";
const char* const kScalingDisabled = "scaling_disabled";
const char* const kDoubleScaling = "kludgedoublescaling";

// What ScaleCoordinate reads once and keeps for the process.
struct SCoordinateScale {
  bool mKnown = false;
  bool mDoubleCoordinates = false;
  float mBaseScale = 2.0f;
  float mFactor = 0.5f;
};

float DeviceScale() { return CV52::TEngineServices::Get().GetPlatformServices().GetDisplayFacts().deviceScale; }

CV52::TModalWindow* TopModal() {
  TWindowManager* wm = TWindowManager::GetInstance();
  return wm ? wm->GetTopModalWindow() : nullptr;
}

// The window of that name in the top modal window.
TWindow* FindInTopModal(const str& name) {
  CV52::TModalWindow* top = TopModal();
  return top ? top->GetChildWindow(name, -1) : nullptr;
}

// The window of that name in the top modal window, else in its parent.
TWindow* FindInTopModalOrParent(const str& name) {
  // The top modal window is searched first, so its own child wins over one of the same name in the
  // parent.
  CV52::TModalWindow* top = TopModal();
  if (!top) return nullptr;
  if (TWindow* found = top->GetChildWindow(name, -1)) return found;
  TWindow* parent = top->GetParent();
  return parent ? parent->GetChildWindow(name, -1) : nullptr;
}

void SendMetric(const char* command, const str& value) {
  if (CV52::TGameState* state = CV52::TGameState::GetInstance()) state->SetState(str(command), value);
  else jxWriteDbg(str::getFormatted("%s: no game state yet; the metric is dropped", command));
}

// The local time now; false (one line) when the C library cannot say.
bool LocalNow(struct tm* local) {
  const time_t now = static_cast<time_t>(CV52::jxGetWallSeconds());
  if (localtime_r(&now, local)) return true;
  jxWriteDbg("UIUtilities: the local time is unknown");
  return false;
}

// Component `index` of the system version, 0 when it is missing.
int SystemVersionPart(int index) {
  const std::string version = TConfig::Get(str(TConfig::kDeviceSystemVersion)).get_utf8();
  size_t start = 0;
  // Skips one dot per component: for "13.4.1" and index 1 the scan starts at "4", and for "13"
  // there is no dot, so the answer is 0.
  for (int i = 0; i < index; ++i) {
    const size_t dot = version.find('.', start);
    if (dot == std::string::npos) return 0;
    start = dot + 1;
  }
  // The digits that begin the component, as far as an int holds them.
  int64_t value = 0;
  // Reading stops at the first character that is not a digit, so "4b2" gives 4 and an empty part
  // gives 0. The limit is checked after each digit, which keeps the 64-bit value from overflowing
  // too.
  for (size_t i = start; i < version.size() && version[i] >= '0' && version[i] <= '9'; ++i) {
    value = value * 10 + (version[i] - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int>(value);
}

void BindUtilityGlobals(CV52::TWindowScript& script) {
  lua_State* L = script.GetOwnState();
  if (!L) return;
  using CV52::jxLuaBind;
  jxLuaBind(L, "OpenUrl", &UIUtilities::OpenUrl);
  jxLuaBind(L, "GetChecked", &UIUtilities::GetChecked);
  jxLuaBind(L, "SetChecked", &UIUtilities::SetChecked);
  jxLuaBind(L, "CreateChild", &UIUtilities::CreateChild);
  jxLuaBind(L, "EnableWindow", &UIUtilities::EnableWindow);
  jxLuaBind(L, "KludgeSetFocus", &UIUtilities::KludgeSetFocus);
  jxLuaBind(L, "GetWindowX", &UIUtilities::GetWindowX);
  jxLuaBind(L, "GetWindowY", &UIUtilities::GetWindowY);
  jxLuaBind(L, "CloseNamedWindow", &UIUtilities::CloseNamedWindow);
  jxLuaBind(L, "IsSettingEnabled", &UIUtilities::IsSettingEnabled);
  jxLuaBind(L, "GetSetting", &UIUtilities::GetSetting);
  jxLuaBind(L, "EnableEmailKeys", &UIUtilities::EnableEmailKeys);
  jxLuaBind(L, "RuntimeDebugCheck", &UIUtilities::RuntimeDebugCheck);
  jxLuaBind(L, "IsCurrentTimeInRange", &UIUtilities::IsCurrentTimeInRange);
  jxLuaBind(L, "ScaleX", &Utilities::ScaleX);
  jxLuaBind(L, "ScaleY", &Utilities::ScaleY);
  jxLuaBind(L, "ScaleCoordinate", &Utilities::ScaleCoordinate);
  jxLuaBind(L, "StartMetric", &UIUtilities::StartMetric);
  jxLuaBind(L, "EndMetric", &UIUtilities::EndMetric);
  jxLuaBind(L, "SetMetricInt", &UIUtilities::SetMetricInt);
  jxLuaBind(L, "SetMetricStr", &UIUtilities::SetMetricStr);
  jxLuaBind(L, "GetCurrentTimeStamp", &UIUtilities::GetCurrentTimeStamp);
  jxLuaBind(L, "GetCurrentEpochTime", &UIUtilities::GetCurrentEpochTime);
  jxLuaBind(L, "GenerateUuid", &UIUtilities::GenerateUuid);
  jxLuaBind(L, "GetMajorSystemVersion", &UIUtilities::GetMajorSystemVersion);
  jxLuaBind(L, "GetMinorSystemVersion", &UIUtilities::GetMinorSystemVersion);
}

}  // namespace

// --- Utilities ---------------------------------------------------------------------

int Utilities::GetRandomRange(int low, int high) {
  if (high < low) std::swap(low, high);
  // Wide arithmetic: the span of two far-apart ints overflows an int.
  const int64_t span = static_cast<int64_t>(high) - low + 1;
  // The bounds 3 and 7 give a span of 5, and a remainder of 0 to 4 is added to 3, so both ends can
  // come up. The cast back fits, since the result lies between low and high.
  return static_cast<int>(low + static_cast<int64_t>(std::rand()) % span);
}

int Utilities::ScaleCoordinate(int v) {
  if (TConfig::IsEnabled(str(kScalingDisabled))) return v;
  SCoordinateScale& scale = CV52::TEngineServices::Get().mProcessState.Get<SCoordinateScale>();
  if (!scale.mKnown) {
    scale.mKnown = true;
    scale.mDoubleCoordinates = TConfig::IsEnabled(str(kDoubleScaling));
    scale.mBaseScale = scale.mDoubleCoordinates ? 1.0f : 2.0f;
    // On a device scale of 2 the factor is 1 with the base of 2, and 2 with doubled coordinates.
    scale.mFactor = DeviceScale() / scale.mBaseScale;
  }
  // Rounds to the nearest whole number, halves away from zero: a factor of 0.5 turns 101 into 51.
  // The limits are tested before the cast, because converting an out-of-range double to int is
  // undefined.
  const double scaled = std::round(static_cast<double>(scale.mFactor * static_cast<float>(v)));
  const int r = scaled >= INT32_MAX ? INT32_MAX : scaled <= INT32_MIN ? INT32_MIN : static_cast<int>(scaled);
  // Halves the result on a scale of exactly 2 unless that setting is on, so 100 with a factor of 1
  // becomes 50. The division drops the fraction: 101 also gives 50.
  if (DeviceScale() == 2.0f && !TConfig::IsEnabled(str(TConfig::kAllowRetinaAndNonRetina))) return r / 2;
  return r;
}

// --- UIUtilities: registration -------------------------------------------------------

void UIUtilities::RegisterUtilities() {
  CV52::TLuaModules::Get().Register(str(kUtilitiesLuaModule), &BindUtilityGlobals);
}

// --- Windows ---------------------------------------------------------------------------

bool UIUtilities::GetChecked(const str& name) {
  CV52::TButton* button = TWindow::GetCast<CV52::TButton>(FindInTopModal(name));
  return button && button->IsOn();
}

void UIUtilities::SetChecked(const str& name, bool on) {
  if (CV52::TButton* button = TWindow::GetCast<CV52::TButton>(FindInTopModal(name))) button->SetOn(on);
}

void UIUtilities::CreateChild(const str& name, const str& file) {
  TWindow* window = FindInTopModalOrParent(name);
  if (!window) return;
  // Quoted as a Lua string: a name holding a quote, "]]" or a line break
  // stays a name.
  const str text = str("ReadFile(") + CV52::jxLuaQuote(file) + str(");");
  // A window was found, so the manager exists and needs no check here. For a file named a.lua the
  // text is ReadFile("a.lua"); and it is handed over with that window.
  TWindowManager::GetInstance()->DoLuaString(window, text);
}

void UIUtilities::EnableWindow(const str& name, bool show) { ShowWindow(name, show); }

void UIUtilities::ShowWindow(const str& name, bool show) { ShowWindow(FindInTopModalOrParent(name), show); }

void UIUtilities::ShowWindow(TWindow* window, bool show) {
  if (!window) return;
  if (show) {
    window->SetFlags(window->GetFlags() | TWindow::kVisible);
    window->SetFlags(window->GetFlags() | TWindow::kEnabled);
    return;
  }
  window->SetFlags(window->GetFlags() & ~static_cast<uint32_t>(TWindow::kVisible));
  window->SetFlags(window->GetFlags() & ~static_cast<uint32_t>(TWindow::kEnabled));
  // A button can be hidden while the pointer is over it, so it is told that the mouse has left.
  if (CV52::TButton* button = window->GetCast<CV52::TButton>()) button->OnMouseLeave();
}

void UIUtilities::KludgeSetFocus(const str& name) {
  if (TWindow* window = FindInTopModalOrParent(name)) TWindowManager::GetInstance()->SetFocus(window);
}

int UIUtilities::GetWindowX(const str& name) {
  TWindow* window = FindInTopModal(name);
  return window ? window->GetLocalRect().left : 0;
}

int UIUtilities::GetWindowY(const str& name) {
  TWindow* window = FindInTopModal(name);
  return window ? window->GetLocalRect().top : 0;
}

void UIUtilities::CloseNamedWindow(const str& name) {
  TWindowManager* wm = TWindowManager::GetInstance();
  CV52::TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
  if (!top) return;
  TWindow* window = top->GetChildWindow(name, -1);
  if (window) {
    TWindow* parent = window->GetParent();
    // A direct child of the top modal window, or that window itself, is closed by popping the
    // modal by name. A window nested deeper falls through and is removed alone.
    if ((parent && parent->IsModal() && parent == top) || (window->IsModal() && window == top)) {
      wm->PopModal(name);
      return;
    }
  } else {
    // Not in the top modal window: its parent is searched instead, and a window found there is
    // never popped as a modal, only removed.
    TWindow* above = top->GetParent();
    window = above ? above->GetChildWindow(name, -1) : nullptr;
    if (!window) return;
  }
  if (TWindow* parent = window->GetParent()) parent->OrphanChild(window);
  wm->SafeDestroyWindow(window);
}

// --- Configuration ---------------------------------------------------------------------

bool UIUtilities::IsSettingEnabled(const str& key) {
  if (CV52::TPlatformGlobals::IsSecretKey(key)) {
    jxWriteDbg(str::getFormatted("IsSettingEnabled: \"%s\" is a secret key; scripts get false",
                                 CV52::jxLogExcerpt(key)));
    return false;
  }
  return TConfig::IsEnabled(key);
}

str UIUtilities::GetSetting(const str& key, const str& fallback) {
  if (CV52::TPlatformGlobals::IsSecretKey(key)) {
    jxWriteDbg(str::getFormatted("GetSetting: \"%s\" is a secret key; scripts get their default",
                                 CV52::jxLogExcerpt(key)));
    return fallback;
  }
  return TConfig::Get(key, fallback);
}

// --- Metrics -----------------------------------------------------------------------------

void UIUtilities::StartMetric(const str& name) { SendMetric("begin-status", name); }

void UIUtilities::EndMetric(const str& name) { SendMetric("end-status", name); }

void UIUtilities::SetMetricInt(int value) {
  if (CV52::TGameState* state = CV52::TGameState::GetInstance()) state->SetState(str("add-value"), value);
  else jxWriteDbg("add-value: no game state yet; the metric is dropped");
}

void UIUtilities::SetMetricStr(const str& text) { SendMetric("add-value", text); }

// --- Time ----------------------------------------------------------------------------------

str UIUtilities::GetCurrentTimeStamp() {
  struct tm local {};
  char text[64] = {0};
  // asctime_r ends its text with a line break, and that stays in the answer. An unknown time gives
  // an empty string.
  if (!LocalNow(&local) || !asctime_r(&local, text)) return str();
  return str(text);
}

// Lua 5.1 numbers are doubles by default, which hold whole seconds exactly up to 2^53.
double UIUtilities::GetCurrentEpochTime() { return static_cast<double>(CV52::jxGetWallSeconds()); }

int64_t UIUtilities::StringToTime(const str& text) {
  struct tm parsed {};
  // Fields not named in the format stay 0, so the time is at second 0. Text after the minutes is
  // not looked at: "2024-03-15 12:30:45" reads as 12:30.
  const char* end = strptime(text.get_utf8(), "%Y-%m-%d %H:%M", &parsed);
  if (!end) {
    jxWriteDbg(str::getFormatted("StringToTime: \"%s\" is not a time of the form YYYY-MM-DD hh:mm; reading 0",
                                 CV52::jxLogExcerpt(text)));
    return 0;
  }
  // With -1, mktime works out whether summer time applies on that date; the 0 left from the start
  // would declare standard time and shift summer times by an hour.
  parsed.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&parsed));
}

bool UIUtilities::IsCurrentTimeInRange(const str& begin, const str& end) {
  const int64_t now = CV52::jxGetWallSeconds();
  // Both bounds are included. An end of "2024-03-15 12:30" is that minute's first second, so
  // 12:30:01 is already outside. A begin that cannot be read counts as 0 and so leaves the start
  // open.
  return StringToTime(begin) <= now && now <= StringToTime(end);
}

bool UIUtilities::IsTimeInRange(const str& begin, const str& end) {
  struct tm local {};
  if (!LocalNow(&local)) return false;
  char now[32];
  // Fixed-width digits from year down to minute, so that comparing bytes compares times; 12:30 on
  // 15 March 2024 is "202403151230".
  strftime(now, sizeof now, "%Y%m%d%H%M", &local);
  const size_t nowLength = std::strlen(now);
  // Byte-wise, over as many characters of the time as the bound has; a
  // bound longer than the time compares with the whole of it first.
  const auto compare = [&](const str& bound) {
    const size_t n = static_cast<size_t>(bound.bytes());
    // A bound may be a prefix: with "20240315" as both begin and end, the 8 bytes match and the
    // whole day is in range. An empty bound compares equal, which leaves its side open.
    const int c = std::memcmp(bound.get_utf8(), now, std::min(n, nowLength));
    if (c != 0 || n <= nowLength) return c;
    // A longer bound that starts with the whole time counts as later, so it fails as a begin and
    // passes as an end.
    return 1;
  };
  if (compare(begin) > 0) return false;
  return compare(end) >= 0;
}

// --- Device and system -------------------------------------------------------------------

str UIUtilities::GenerateUuid() { return CV52::jxCreateUUIDString(); }

int UIUtilities::GetMajorSystemVersion() { return SystemVersionPart(0); }

int UIUtilities::GetMinorSystemVersion() { return SystemVersionPart(1); }

void UIUtilities::OpenUrl(const str& url) {
  if (!CV52::TEngineServices::Get().GetPlatformServices().OpenUrl(url))
    jxWriteDbg(str::getFormatted("OpenUrl: the host did not open \"%s\"", CV52::jxLogExcerpt(url)));
}

void UIUtilities::EnableEmailKeys(bool on) { EnableKeyboardEmailKeys(on); }

void EnableKeyboardEmailKeys(bool on) {
  CV52::TEngineServices::Get().GetPlatformServices().KeyboardRequest(CV52::TPlatformServices::kKeyboardSetType, str(),
                                                                     on ? 7 : 0);
}

bool UIUtilities::CopyFolder(const str& from, const str& to) {
  namespace fs = std::filesystem;
  const fs::path source(from.get_utf8());
  const fs::path target(to.get_utf8());
  std::error_code error;
  // symlink_status does not follow links, so a link whose target is gone also counts as existing.
  // Any status other than plainly absent refuses the copy.
  if (fs::symlink_status(target, error).type() != fs::file_type::not_found) {
    jxWriteDbg(str::getFormatted("CopyFolder: \"%s\" exists already; nothing copied", CV52::jxLogExcerpt(to)));
    return false;
  }
  if (!fs::exists(source, error)) {
    jxWriteDbg(str::getFormatted("CopyFolder: there is no \"%s\" to copy", CV52::jxLogExcerpt(from)));
    return false;
  }
  // Copied beside the target first and moved in whole, so that a copy that
  // fails part-way leaves nothing under the target's name.
  fs::path partial = target;
  partial += ".copying";
  // Clears what an interrupted earlier run may have left; the copy below sets the error code anew,
  // so a failure here is not carried on.
  fs::remove_all(partial, error);
  fs::copy(source, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (!error) fs::rename(partial, target, error);
  if (error) {
    // A separate code, so that the cleanup does not overwrite the error that is logged.
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    jxWriteDbg(str::getFormatted("CopyFolder: copying \"%s\" to \"%s\" failed: %s", CV52::jxLogExcerpt(from),
                                 CV52::jxLogExcerpt(to), error.message().c_str()));
    return false;
  }
  return true;
}
