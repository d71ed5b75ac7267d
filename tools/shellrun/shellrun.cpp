// Runs the application shell with the routines the game's callbacks will
// have, before the game exists: the launch image shows, then the enter
// routine runs the content's screen flow ("scripts/mainloop.lua") on the
// window manager, and the event, update and draw routines go through the
// engine's default event pump (core/window/event_pump.h). Every event is
// also logged with its name, and the screens' DebugOut writes to the log
// (a Lua module of the demo's own). A tap in the top-left corner brings up
// the keyboard, so typing (and the return key) can be tried.
//
//   shellrun [--headless | --desktop] [--script FILE] [--screenshot FILE] [--trace FILE] [--verbose]
//
// --help says what each option does, the rule for relative paths and the
// exit statuses. Whatever the user got wrong ends the program with one line
// naming it: 2 for the command line, 1 for everything else.
#include <lua5.1/lua.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/debug.h"
#include "core/display.h"
#include "core/event.h"
#include "core/platform.h"
#include "core/lua/script.h"
#include "core/window/event_pump.h"
#include "core/window/lua_modules.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "shell/commandline.h"
#include "shell/handheldplatform.h"
#include "shell/iphonedisplay.h"
#include "shell/vantrelexec.h"

using namespace CV52;

namespace {

uint32_t gFrames = 0;

// The content's screen flow: a Lua file that returns the function the
// window script runs as its coroutine.
constexpr const char* kMainLoop = "scripts/mainloop.lua";

// The screen flow's DebugOut, which the engine leaves silent, writes to the
// log here, so what the screens report can be followed: one line per call,
// its arguments as Lua's tostring gives them.
int LuaDebugOut(lua_State* L) {
  str line("shellrun: lua:");
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    size_t length = 0;
    const char* text = lua_isstring(L, i) ? lua_tolstring(L, i, &length) : lua_typename(L, lua_type(L, i));
    line += " ";
    line += str(text, static_cast<unsigned long>(length ? length : std::strlen(text)));
  }
  jxWriteDbg(line);
  return 0;
}

int DefineDebugOut(lua_State* L) {
  lua_pushcfunction(L, LuaDebugOut);
  lua_setfield(L, LUA_GLOBALSINDEX, "DebugOut");
  return 0;
}

// The demo's Lua module. DebugOut takes any number of values, which the
// binding layer's typed parameters do not, so it is a plain C function set
// in a protected call.
void BindShellrunGlobals(TWindowScript& script) {
  jxLuaCallProtected(script.GetOwnState(), DefineDebugOut, 0, 0, "shellrun: DebugOut");
}

bool Init(const char* commandLine) {
  jxWriteDbg(str::getFormatted("shellrun: init with \"%s\"", commandLine));
  // What the game does first: lay its area onto the device. The sample
  // screens are laid out on the whole device, landscape, so the window
  // system and the renderer count in the same pixels.
  const auto device = TIPhoneDisplay::GetDeviceDimensions(true);
  THandheldPlatform::TDisplayMode mode;
  mode.width = device.first;
  mode.height = device.second;
  mode.windowed = true;
  mode.scaleMode = THandheldDisplayMode::kScaleFillDevice;
  mode.orientation = THandheldDisplayMode::kLandscape;
  THandheldPlatform::SetDisplay(mode);
  // Then its first screen, with the screen as the current window.
  // A screen flow that does not start says why itself.
  TWindowManager* windows = TWindowManager::GetInstance();
  if (windows)
    windows->RunScreenFlow(str(kMainLoop));
  else
    jxWriteDbg(str::getFormatted("shellrun: no window manager to run %s; the screen stays empty", kMainLoop));
  return true;
}

bool Event(const TEvent& event) {
  str line = str::getFormatted("shellrun: event %d %s code %d", event.type, TEvent::GetTypeName(event.type),
                               event.code);
  // Half of a character beyond the basic plane has no text of its own.
  const bool keyed =
      event.type == TEvent::kKeyDownEvent || event.type == TEvent::kCharEvent || event.type == TEvent::kKeyUpEvent;
  if (keyed && (event.code < 0xD800 || event.code > 0xDFFF))
    line += str::getFormatted(" (%s)", TEvent::GetKeyName(event.code));
  if (event.touches) {
    for (auto it = event.touches->GetIter(); it.HasNext();) {
      const TEvent::TTouchInfo& t = it.GetNext();
      line += str::getFormatted(" [touch %u phase %d at %d,%d time %u]", static_cast<uint32_t>(t.touch),
                                static_cast<int>(t.phase), t.x, t.y, t.time);
    }
  }
  if (!event.text.empty()) line += str::getFormatted(" \"%s\"", event.text);
  jxWriteDbg(line);
  // The keyboard comes up with a tap in the top-left corner, to try typing.
  if (event.type == TEvent::kTouchEvent && event.touches && !event.touches->IsEmpty()) {
    const TEvent::TTouchInfo& t = event.touches->GetFront();
    if (t.phase == TEvent::TTouchInfo::kEnded && t.x < 100 && t.y < 100)
      THandheldPlatform::ExposeKeyboard(TPlatformData::kKeyboardDefault, TPlatformData::kCapitalizeNone);
  }
  jxPumpEvent(event);
  return false;
}

void Draw() { jxPumpDraw(); }

void Update(float seconds) {
  ++gFrames;
  jxPumpUpdate(seconds);
  if (gFrames == 1 || gFrames % 1000 == 0)
    jxWriteDbg(str::getFormatted("shellrun: frame %u, %f s since the last", gFrames, seconds));
}

void Shutdown() { jxWriteDbg(str::getFormatted("shellrun: shut down after %u frames", gFrames)); }

// What --help says first.
constexpr const char* kSummary =
    "Runs the engine's application shell on the content folder with the\n"
    "routines the game will have: the launch image shows, then the content's\n"
    "first screen (scripts/mainloop.lua) runs on the window system, and every\n"
    "event the game receives is logged with its name. A tap in the top-left\n"
    "corner brings up the keyboard.\n";

}  // namespace

int main(int argc, char** argv) {
  // The host is chosen before anything reads the clock, so a headless run's
  // manual clock is the only one the engine ever sees.
  if (const int status = jxApplyHostCommandLine(argc, argv, kSummary); status >= 0) return status;
  jxCVInit();
  // The game's pre-init: the display technique and its sizes.
  TPlatform::SetConfig(TPlatform::kGameDisplayTechnique, "iPhone5");
  TPlatform::SetConfig(TPlatform::kGameLogicalWidth, "960");
  TPlatform::SetConfig(TPlatform::kGameLogicalHeight, "640");
  // Its Lua globals, for every window script the engine makes.
  TLuaModules::Get().Register(str("shellrun"), &BindShellrunGlobals);
  const int status = VantrelExec(argc, argv, &Init, &Event, &Draw, &Update, &Shutdown, false);
  std::fflush(stdout);
  return status;
}
