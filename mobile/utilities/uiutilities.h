// Small utilities for game code and window scripts: coordinate scaling for
// the device, random ranges, window look-ups in the top modal window (show,
// hide, checked state, focus, position, closing, running a script file
// inside a window), configuration reads, metrics status-block commands, time
// stamps and date ranges, identifiers, the system version, opening a URL,
// the e-mail keyboard and copying files. RegisterUtilities offers most of
// them to the window scripts as Lua globals of the same names.
//
// Window look-ups search the window manager's top modal window and its
// descendants at any depth by name; where a function says "or its parent",
// a search that finds nothing there is repeated from the top modal window's
// parent window. Without a window manager, a top modal window or a window of
// that name, a look-up does nothing (answers false or 0).
//
// Scripts never read a secret through GetSetting or IsSettingEnabled: the
// keys TPlatformGlobals::IsSecretKey names answer the default (and false),
// with one line naming the key.
//
// Calendar time comes from the engine's time source (host/timesource.h) in
// the process's local time zone.
//
// Main thread only. Configuration read: "scaling_disabled",
// "kludgedoublescaling", "dualresolution" (ScaleCoordinate),
// "device.systemVersion" (the system version), and the keys scripts name
// through GetSetting and IsSettingEnabled.
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {
class TWindow;
}

class Utilities {
 public:
  // low + rand() mod (high - low + 1) on the C library's generator (which
  // the platform seeds): both ends included. Bounds given high below low
  // are swapped.
  static int GetRandomRange(int low, int high);

  // A coordinate of the content scaled for the device: v unchanged when
  // "scaling_disabled" is enabled; otherwise v times (device scale / base
  // scale), rounded half away from zero, where the base scale is 2, or 1
  // when "kludgedoublescaling" is enabled; and halved (toward zero) on a
  // device of scale 2 unless "dualresolution" is enabled. The device scale,
  // the base scale and the factor are read once, on the first scaled use,
  // and kept for the process (TEngineServices::Reset forgets them).
  static int ScaleCoordinate(int v);
  static int ScaleX(int v) { return ScaleCoordinate(v); }
  static int ScaleY(int v) { return ScaleCoordinate(v); }

  // Selects venue `venue` (1 to 15) and level `levelNumber` (1 to 10, so
  // the level index levelNumber - 1) in the game's settings; numbers outside
  // those ranges change nothing. Defined by the game (src/app/addons/), which
  // owns the settings: nothing below the game calls it.
  static void SetVenueAndLevel(int venue, int levelNumber);
};

class UIUtilities {
 public:
  // Registers the Lua module "utilities" (core/window/lua_modules.h), whose
  // globals are, in this order: OpenUrl, GetChecked, SetChecked,
  // CreateChild, EnableWindow, KludgeSetFocus, GetWindowX, GetWindowY,
  // CloseNamedWindow, IsSettingEnabled, GetSetting, EnableEmailKeys,
  // RuntimeDebugCheck, IsCurrentTimeInRange, ScaleX, ScaleY,
  // ScaleCoordinate, StartMetric, EndMetric, SetMetricInt, SetMetricStr,
  // GetCurrentTimeStamp, GetCurrentEpochTime, GenerateUuid,
  // GetMajorSystemVersion, GetMinorSystemVersion. Every window script alive
  // now and made later has them.
  static void RegisterUtilities();

  // Hands the address to the host's URL opener.
  static void OpenUrl(const CV52::str& url);

  // The on state of the button of that name in the top modal window; false
  // for any other window.
  static bool GetChecked(const CV52::str& name);
  // Switches the button of that name in the top modal window on or off;
  // nothing for any other window.
  static void SetChecked(const CV52::str& name, bool on);
  // Runs the script file `file` in the context of the window `name` (top
  // modal or its parent), which builds the children the file describes
  // inside it. The file name reaches Lua as a string value, never as code.
  static void CreateChild(const CV52::str& name, const CV52::str& file);
  // ShowWindow(name, show).
  static void EnableWindow(const CV52::str& name, bool show);
  // Gives the window (top modal or its parent) the focus.
  static void KludgeSetFocus(const CV52::str& name);
  // The window's position within its parent (top modal only); 0 when not
  // found.
  static int GetWindowX(const CV52::str& name);
  static int GetWindowY(const CV52::str& name);
  // Closes the window: a window whose parent is the top modal window, or
  // the top modal window itself, pops the modal stack down to it; a window
  // found deeper, or in the top modal's parent, is detached and destroyed
  // safely.
  static void CloseNamedWindow(const CV52::str& name);

  // The configuration, secret keys refused (see above).
  static bool IsSettingEnabled(const CV52::str& key);
  static CV52::str GetSetting(const CV52::str& key, const CV52::str& fallback);
  // EnableKeyboardEmailKeys(on).
  static void EnableEmailKeys(bool on);
  // Always false.
  static bool RuntimeDebugCheck() { return false; }

  // StringToTime(begin) <= now <= StringToTime(end).
  static bool IsCurrentTimeInRange(const CV52::str& begin, const CV52::str& end);
  // The local time now as "YYYYMMDDhhmm": false when begin is greater than
  // as many leading characters of it as begin has (byte-wise), else whether
  // end is greater than or equal to as many leading characters as end has.
  // So the bounds may be given to any precision from a year to a minute.
  static bool IsTimeInRange(const CV52::str& begin, const CV52::str& end);
  // "YYYY-MM-DD hh:mm" read as local time, in seconds since 1970; text in
  // any other form is 0, with one line naming it.
  static int64_t StringToTime(const CV52::str& text);

  // The metrics commands of the game state: "begin-status", "end-status"
  // and "add-value" (an integer or a text).
  static void StartMetric(const CV52::str& name);
  static void EndMetric(const CV52::str& name);
  static void SetMetricInt(int value);
  static void SetMetricStr(const CV52::str& text);

  // The local time in the C library's asctime form ("Tue Dec 15 11:55:21
  // 2026\n").
  static CV52::str GetCurrentTimeStamp();
  // Seconds since 1970.
  static double GetCurrentEpochTime();

  // A new random (version 4) UUID from the system's random source, as 36
  // characters: upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12
  // joined by hyphens. The empty text, with one log line, when the system
  // gives no random bytes.
  static CV52::str GenerateUuid();

  // The integer value of the first / second "."-separated component of the
  // system version ("device.systemVersion", the kernel release here); 0
  // when that component is missing or does not begin with a digit.
  static int GetMajorSystemVersion();
  static int GetMinorSystemVersion();

  // Shows (the visible flag, then the enabled flag) or hides (both cleared,
  // and a button's pressed or hover state dropped) the window of that name
  // (top modal or its parent), or the window given; nothing for none.
  static void ShowWindow(const CV52::str& name, bool show);
  static void ShowWindow(CV52::TWindow* window, bool show);

  // Copies the file or folder at the disk path `from` to `to`, which must
  // not exist yet; true on success. A copy that fails part-way leaves
  // nothing behind.
  static bool CopyFolder(const CV52::str& from, const CV52::str& to);
};

// Switches the host's on-screen keyboard to the e-mail address layout (7)
// when on, else to the default layout (0).
void EnableKeyboardEmailKeys(bool on);
