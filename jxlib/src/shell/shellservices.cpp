#include "shell/shellservices.h"

#include "core/display.h"
#include "core/platform.h"
#include "core/window/window_manager.h"
#include "host/hostapp.h"
#include "host/hostgl.h"
#include "shell/appdelegate.h"
#include "shell/eventtrace.h"
#include "shell/glview.h"
#include "shell/iphonedisplay.h"

namespace CV52 {

TShellPlatformServices& TShellPlatformServices::Shared() {
  static TShellPlatformServices sServices;
  return sServices;
}

// The platform's keyboard requests reach the GL view's text field.
void TShellPlatformServices::KeyboardRequest(int request, const str& text, int value) {
  TGLView* view = TGLView::getInstance();
  if (!view) return;
  switch (request) {
    case kKeyboardShow: view->exposeKeyboard(); break;
    case kKeyboardHide: view->hideKeyboard(); break;
    case kKeyboardText: view->setKeyboardText(text); break;
    case kKeyboardSetType: view->setKeyboardType(value); break;
    case kKeyboardSetCaps: view->setKeyboardAutoCapitalization(value); break;
    default: break;
  }
}

// The running application drops touches while it ignores interaction.
void TShellPlatformServices::BeginIgnoringInteraction() {
  if (THostApp* host = THostApp::Shared()) host->BeginIgnoringInteractionEvents();
}

void TShellPlatformServices::EndIgnoringInteraction() {
  if (THostApp* host = THostApp::Shared()) host->EndIgnoringInteractionEvents();
}

// A host that keeps a trace (the headless one) records every event.
void TShellPlatformServices::ObserveEvent(const TEvent& event) {
  THostApp* host = THostApp::Shared();
  if (host && host->IsTracing()) host->RecordTrace(jxFormatTraceLine(host->NsSinceLaunch(), event));
}

TDisplay* TShellPlatformServices::CreateDisplay() { return TIPhoneDisplay::Create(); }

bool TShellPlatformServices::GetScreenSize(uint32_t* width, uint32_t* height) {
  TPlatform* platform = TPlatform::GetInstance();
  TWindowManager* windows = platform ? platform->GetWindowManager() : nullptr;
  if (!windows || !windows->HasScreen() || windows->GetScreenWidth() < 0 || windows->GetScreenHeight() < 0) return false;
  *width = static_cast<uint32_t>(windows->GetScreenWidth());
  *height = static_cast<uint32_t>(windows->GetScreenHeight());
  return true;
}

// The display mode's device size, the device's scale, its long side in
// pixels and the pictures' draw scale.
TDisplayFacts TShellPlatformServices::GetDisplayFacts() {
  TDisplayFacts facts = TPlatformServices::GetDisplayFacts();
  facts.deviceScale = TIPhoneDisplay::GetDeviceScale();
  facts.drawScale = TIPhoneDisplay::GetDrawScale();
  facts.maxDeviceWidth = TIPhoneDisplay::GetDeviceDimensions(true).first;
  return facts;
}

void* TShellPlatformServices::GetGlProcAddress(const char* name) {
  TGLView* view = TGLView::getInstance();
  return view && view->eaglContext() ? view->eaglContext()->GetProcAddress(name) : nullptr;
}

uint32_t TShellPlatformServices::GetViewFramebuffer() {
  TGLView* view = TGLView::getInstance();
  return view ? view->getViewFramebuffer() : 0;
}

const std::map<str, str>* TShellPlatformServices::GetDeliveringNotificationUserData() {
  // A notification the delegate retried (it came before the platform
  // existed) or was handed directly is no longer the scheduler's.
  if (const TAppDelegate* delegate = TAppDelegate::getInstance())
    if (const std::map<str, str>* data = delegate->launchedFromNotificationUserData()) return data;
  return TPlatformServices::GetDeliveringNotificationUserData();
}

void TShellPlatformServices::EndRun(int status) {
  if (THostApp* host = THostApp::Shared()) host->EndRun(status);
}

}  // namespace CV52
