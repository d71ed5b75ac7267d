// The engine's facade for what only handheld devices have: the on-screen
// keyboard, the activity indicator, the handheld display mode with its scales
// and letter-box padding, other audio playing, and opening URLs with
// redirects. It holds no state and forwards to the display, the platform data
// and the audio session. Also the allocation figures, which this platform
// does not keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/display.h"
#include "base/math.h"
#include "core/platformdata.h"
#include "base/str.h"

namespace CV52 {

class THandheldPlatform {
 public:
  using TDisplayMode = THandheldDisplayMode;
  using EKeyboardType = TPlatformData::EKeyboardType;
  using EKeyboardAutocapitalizationType = TPlatformData::EKeyboardAutocapitalizationType;
  using EActivityIndicatorStyle = TPlatformData::EActivityIndicatorStyle;

  static THandheldPlatform& GetInstance();

  // The platform data's preferred localisation ("en" when it has none).
  static str GetPreferredLocalization();

  static void ClearAllInputEvents();
  // Sets the keyboard type, then the auto-capitalisation, then shows it.
  static void ExposeKeyboard(EKeyboardType type, EKeyboardAutocapitalizationType capitalization);
  static void HideKeyboard();
  static void SetKeyboardText(const str& text);

  static int GetDeviceResolutionType();
  static float GetDeviceScale();
  static float GetDrawScale();
  // The letter-box margins (0 without a display).
  static int32_t GetDevicePaddingX();
  static int32_t GetDevicePaddingY();
  static std::pair<uint32_t, uint32_t> GetMaxDeviceDimensions(bool landscape);

  // The shared activity indicator, at a position in points ((-1, -1): where
  // it was); a style the platform does not know is the large white one.
  static void StartActivityIndicator(EActivityIndicatorStyle style, TPoint position);
  static void StopActivityIndicator();

  // Applies the mode to the display, then reports the display's mode as a
  // display change.
  static void SetDisplay(const TDisplayMode& mode);
  static TDisplayMode GetDisplay();
  static bool AllowRetinaAndNonRetina();

  // The audio session's "other audio is playing" property is not 0.
  static bool IsOtherAudioPlaying();
  // Opens the URL (percent-escaped when `escape`), after following its
  // redirects when `follow`; the outcome reaches the game as event 17 or 16.
  static void OpenBrowserExtended(const str& url, bool escape, bool follow);
};

// No allocation accounting on this platform: both answer 0.
size_t jxGetTotalAllocated();
size_t jxGetMaxAllocated();

}  // namespace CV52
