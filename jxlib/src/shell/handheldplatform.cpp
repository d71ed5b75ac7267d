/*
 * Passes engine requests on to the live platform data, the current display, static functions of
 * the display and platform classes, or the audio session. Platform data and display are looked up
 * again at each use and never kept, so a call made while one is absent does nothing or returns a
 * neutral value such as 0 or a default mode. Scales and device sizes come from static functions,
 * so they need no display object here.
 */
#include "shell/handheldplatform.h"

#include "core/services.h"
#include "core/platform.h"
#include "host/audiosession.h"
#include "shell/iphonedisplay.h"

namespace CV52 {

namespace {

TPlatformData* Data() { return TEngineServices::Get().GetLivePlatformData(); }

}  // namespace

THandheldPlatform& THandheldPlatform::GetInstance() {
  static THandheldPlatform sInstance;
  return sInstance;
}

str THandheldPlatform::GetPreferredLocalization() { return TPlatformData::GetPreferredLocalization(); }

void THandheldPlatform::ClearAllInputEvents() {
  if (TDisplay* display = TDisplay::GetInstance()) display->ClearAllInputEvents();
}

void THandheldPlatform::ExposeKeyboard(EKeyboardType type, EKeyboardAutocapitalizationType capitalization) {
  // One lookup serves all three calls, so type, capitalisation and showing reach the same object,
  // or none of them happens.
  TPlatformData* data = Data();
  if (!data) return;
  data->SetKeyboardType(type);
  data->SetKeyboardAutoCapitalization(capitalization);
  data->ExposeKeyboard();
}

void THandheldPlatform::HideKeyboard() {
  if (TPlatformData* data = Data()) data->HideKeyboard();
}

void THandheldPlatform::SetKeyboardText(const str& text) {
  if (TPlatformData* data = Data()) data->SetKeyboardText(text);
}

int THandheldPlatform::GetDeviceResolutionType() { return TIPhoneDisplay::GetDeviceResolutionType(); }
float THandheldPlatform::GetDeviceScale() { return TIPhoneDisplay::GetDeviceScale(); }
float THandheldPlatform::GetDrawScale() { return TIPhoneDisplay::GetDrawScale(); }

int32_t THandheldPlatform::GetDevicePaddingX() {
  // The margins are members of TIPhoneDisplay, not of TDisplay, hence the cast. It gives null for
  // no display and for another kind of display alike, and both answer 0.
  auto* display = dynamic_cast<TIPhoneDisplay*>(TDisplay::GetInstance());
  return display ? display->GetDevicePaddingX() : 0;
}

int32_t THandheldPlatform::GetDevicePaddingY() {
  auto* display = dynamic_cast<TIPhoneDisplay*>(TDisplay::GetInstance());
  return display ? display->GetDevicePaddingY() : 0;
}

std::pair<uint32_t, uint32_t> THandheldPlatform::GetMaxDeviceDimensions(bool landscape) {
  return TIPhoneDisplay::GetDeviceDimensions(landscape);
}

void THandheldPlatform::StartActivityIndicator(EActivityIndicatorStyle style, TPoint position) {
  if (TPlatformData* data = Data()) data->StartActivityIndicator(style, position);
}

void THandheldPlatform::StopActivityIndicator() {
  if (TPlatformData* data = Data()) data->StopActivityIndicator();
}

void THandheldPlatform::SetDisplay(const TDisplayMode& mode) {
  TDisplay* display = TDisplay::GetInstance();
  if (!display) return;
  // The result is not looked at. The mode reported next is read back from the display, so the
  // report carries the mode in force even when this one was refused.
  display->SetHandheldDisplayMode(mode);
  if (TPlatform* platform = TPlatform::GetInstance()) platform->ReportDisplayChange(display->GetDisplayMode());
}

THandheldPlatform::TDisplayMode THandheldPlatform::GetDisplay() {
  TDisplay* display = TDisplay::GetInstance();
  return display ? display->GetHandheldDisplayMode() : TDisplayMode();
}

bool THandheldPlatform::AllowRetinaAndNonRetina() { return TPlatform::IsEnabled(TPlatform::kAllowRetinaAndNonRetina); }

bool THandheldPlatform::IsOtherAudioPlaying() { return TAudioSession::GetOtherAudioIsPlaying() != 0; }

void THandheldPlatform::OpenBrowserExtended(const str& url, bool escape, bool follow) {
  if (TPlatformData* data = Data()) data->OpenBrowserExtended(url.get_utf8(), escape, follow);
}

size_t jxGetTotalAllocated() { return 0; }
size_t jxGetMaxAllocated() { return 0; }

}  // namespace CV52
