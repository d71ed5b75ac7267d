// What the application shell gives the engine through the platform services:
// the GL view's keyboard, the host's ignoring of interaction, the host's
// event trace, the handheld display, the window manager's screen size, the
// display facts of this device, the GL view's extension lookup and the
// user data of the notification the application delegate is delivering, and the host's end of the run. URLs open and the activity indicator runs as the
// engine's defaults have them. Installed once, by jxRegisterShellClasses.
#pragma once

#include "core/platformservices.h"

namespace CV52 {

class TShellPlatformServices : public TPlatformServices {
 public:
  // The one the shell installs.
  static TShellPlatformServices& Shared();

  void KeyboardRequest(int request, const str& text, int value) override;
  void BeginIgnoringInteraction() override;
  void EndIgnoringInteraction() override;
  void ObserveEvent(const TEvent& event) override;
  TDisplay* CreateDisplay() override;
  bool GetScreenSize(uint32_t* width, uint32_t* height) override;
  TDisplayFacts GetDisplayFacts() override;
  void* GetGlProcAddress(const char* name) override;
  uint32_t GetViewFramebuffer() override;
  // What the application delegate holds while it hands a notification to
  // the game, else the default's.
  const std::map<str, str>* GetDeliveringNotificationUserData() override;
  // The host application's end of the run (THostApp::EndRun).
  void EndRun(int status) override;
};

}  // namespace CV52
