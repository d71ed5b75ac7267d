// The engine's facade for what only handheld devices have, as far as the
// display and the on-screen keyboard go: it holds no state and forwards to
// the display and the platform's services.
#pragma once

#include <cstdint>
#include <utility>

#include "core/display.h"
#include "core/platformdata.h"
#include "core/str.h"

namespace CV52 {

class THandheldPlatform {
 public:
  using TDisplayMode = THandheldDisplayMode;
  using EKeyboardType = TPlatformData::EKeyboardType;
  using EKeyboardAutocapitalizationType = TPlatformData::EKeyboardAutocapitalizationType;

  static THandheldPlatform& GetInstance();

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

  // Applies the mode to the display, then reports the display's mode as a
  // display change.
  static void SetDisplay(const TDisplayMode& mode);
  static TDisplayMode GetDisplay();
  static bool AllowRetinaAndNonRetina();
};

}  // namespace CV52
