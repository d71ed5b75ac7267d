// What the machine gives the engine, behind one interface: opening a URL,
// the on-screen keyboard, the clipboard's text, the activity indicator,
// ignoring the user's interaction, a look at every event the game is
// handed, the display, the size of the screen window, the display facts and the GL extension lookup,
// the machine's physical memory, the kinds of push notification the user
// allowed, the data of a local notification being delivered, the
// offer-wall client's connect and the end of the run.
// The application shell installs its implementation once
// (TEngineServices::InstallPlatformServices); until then, and in tests that
// install none, the defaults below answer. A test installs a recording one
// for a scope with TPlatformServicesScope.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "base/math.h"
#include "base/str.h"

namespace CV52 {

class TDisplay;
class TEvent;

// What the activity indicator's frame is computed from: the display mode's
// device size (pixels), the device scale and the largest device width; and
// the scale the content's pictures are drawn at (the promotion widgets).
struct TDisplayFacts {
  uint32_t deviceWidth = 0;
  uint32_t deviceHeight = 0;
  float deviceScale = 1.0f;
  uint32_t maxDeviceWidth = 0;
  float drawScale = 1.0f;
};

class TPlatformServices {
 public:
  // The keyboard requests; `value` carries the platform's number for a type
  // or a capitalisation, `text` the text.
  enum EKeyboardRequest { kKeyboardShow = 0, kKeyboardHide = 1, kKeyboardText = 2, kKeyboardSetType = 3, kKeyboardSetCaps = 4 };

  TPlatformServices() = default;
  virtual ~TPlatformServices() = default;
  TPlatformServices(const TPlatformServices&) = delete;
  TPlatformServices& operator=(const TPlatformServices&) = delete;

  // Hands a URL to the desktop; answers whether it was opened. Default: the
  // host's desktop opener.
  virtual bool OpenUrl(const str& url);
  // Default: none (no on-screen keyboard).
  virtual void KeyboardRequest(int request, const str& text, int value);
  // The clipboard's text. Default: empty (no clipboard on this platform).
  virtual str StringFromClipboard();
  // Starts the activity indicator at a position (-1, -1: where it is) and
  // stops it. Default: the engine's one shared indicator.
  virtual void StartActivityIndicator(int style, TPoint position);
  virtual void StopActivityIndicator();
  // Drops the user's interaction (touches) from now on, until the matching
  // end; the platform data calls them in pairs. Default: nothing (no
  // application whose input could be ignored).
  virtual void BeginIgnoringInteraction();
  virtual void EndIgnoringInteraction();
  // Sees every event handed to the game, before the game does. Default:
  // nothing.
  virtual void ObserveEvent(const TEvent& event);
  // A new display, owned by the caller; null when there is none (the
  // default).
  virtual TDisplay* CreateDisplay();
  // The size of the window manager's screen window, which a capture texture
  // must match; false while it is not known (the default: every capture
  // texture is refused).
  virtual bool GetScreenSize(uint32_t* width, uint32_t* height);
  // Default: the display's current mode at scale 1 (an empty screen without
  // a display).
  virtual TDisplayFacts GetDisplayFacts();
  // A GL extension entry point by name, from the current GL context's layer;
  // null when unknown (the default).
  virtual void* GetGlProcAddress(const char* name);
  // The GL view's frame buffer, which drawing to the screen binds on the
  // main thread; 0 (the default) is the window-system frame buffer of a
  // desktop or pbuffer surface.
  virtual uint32_t GetViewFramebuffer();
  // The machine's physical memory in bytes; false when it does not say.
  // Default: the host's count.
  virtual bool GetPhysicalMemoryBytes(uint64_t* bytes);
  // The kinds of remote notification the user allowed, as the platform's
  // bits (1 badge, 2 sound, 4 alert). Default: the host's push client's.
  virtual uint32_t GetEnabledRemoteNotificationTypes();
  // The user data of the local notification being handed to the game (only
  // while its event is handled); null at any other time. Default: that of
  // the host's notification scheduler while it delivers one.
  virtual const std::map<str, str>* GetDeliveringNotificationUserData();
  // Connects the offer-wall client with the application's identifier, its
  // secret key and the client's options (name to value). Default: the
  // host's offer-wall client, which records the request and contacts
  // nobody.
  virtual void ConnectOfferWall(const str& applicationId, const str& secretKey,
                                const std::map<str, str>& options);
  // Ends the run once the current frame is over, through the application's
  // termination (the game's exit steps, then the engine's teardown), with
  // `status` as the program's exit status: what a game that cannot go on
  // asks for. The first status asked for holds. Default: nothing (no
  // application whose run could end).
  virtual void EndRun(int status);
};

// Installs `services` for the life of the scope, then puts back whatever
// was installed before.
class TPlatformServicesScope {
 public:
  explicit TPlatformServicesScope(TPlatformServices& services);
  ~TPlatformServicesScope();
  TPlatformServicesScope(const TPlatformServicesScope&) = delete;
  TPlatformServicesScope& operator=(const TPlatformServicesScope&) = delete;

 private:
  TPlatformServices* mPrevious;
};

}  // namespace CV52
