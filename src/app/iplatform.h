// The game's small platform object: made once at start, it offers scripts
// the operating system's major version as "GetMajorSystemVersion" (the Lua
// module "iplatform", registered before the game's other modules, so the
// utilities' global of the same name, registered later, is the one scripts
// see).
//
// The object is one of the game's services (the services context's
// mGameServices) and stays until the context goes.
//
// Main thread only. Configuration read: "device.systemVersion".
#pragma once

class TIPlatform {
 public:
  // Makes the object and registers its module; a second call does nothing.
  static void Create();
  static TIPlatform* GetInstance();

  // The first "."-separated component of the system version as a whole
  // number; 0 when the text has no component.
  static int GetMajorSystemVersion();
  // The object holds nothing (one byte): it only stands for the binding.
};
