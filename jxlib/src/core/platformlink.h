// What the services context asks of the live platform: the game's event
// routine, the platform's task list and random generator, the browser, a
// quit, the input switch, the clipboard and the cursor mode. The platform
// data lends itself as this while it exists (TEngineServices::mPlatformLink),
// so the context answers these without knowing the platform's classes.
// Main thread only.
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {

class TEvent;
class TRandom;
class TTaskList;

class TPlatformLink {
 public:
  // Hands `event` to the game; the game's answer.
  virtual bool SendEvent(const TEvent& event) = 0;
  virtual TTaskList& GetTaskList() = 0;
  // The generator the platform shares with scripts.
  virtual TRandom& GetRandom() = 0;
  // Opens a web or mail address; anything else is refused.
  virtual void OpenBrowser(const char* url) = 0;
  // Makes the process end at the next frame.
  virtual void Exit(int code) = 0;
  virtual void IgnoreInputEvents(bool on) = 0;
  virtual bool StringToClipboard(const str& text) = 0;
  virtual uint32_t GetCursorMode() const = 0;

 protected:
  ~TPlatformLink() = default;
};

}  // namespace CV52
