// The window manager's script host: a TScript on a Lua state of its own,
// made once by the platform object and attached to the window manager.
// Screens and dialogs are Lua descriptions (nested tables of window
// descriptions); while one runs, the script keeps the stack of windows being
// built, creates each window from its type name, initialises it from its
// table as a window style, and offers the Lua globals through which scripts
// address windows, post messages, load assets and reach the platform. At the
// end of its construction it runs the screen-flow chunk (screen_init.lua,
// compiled into the engine as text and loaded as "gScreenInit"), which
// defines the vocabulary every screen is written in.
//
// The screen flow is the coroutine the script drives. It blocks in
// HandleGetMessage (called by WaitForMessage) until a message, a command or
// a time-out arrives:
//   - OnMessage resumes a waiting flow with (message[, command]) or queues
//     the message in gMessageQueue and the command in gCommandQueue;
//   - a Lua function run on the script while the flow waits (RunFunction's
//     injection) resumes it with (nil, command); while the flow is busy the
//     command is queued in gCommandQueue. A command counts as delivered once
//     the flow has been resumed with it: it runs exactly once, also when the
//     flow ends while running it;
//   - after every resume a function left in gDeferredCommand runs on the
//     main state and its result goes back into the coroutine.
// Stock Lua 5.1 keeps its C-call count private, so the wait depth is the
// host's own: the innermost thread and the number of host resumes in
// progress when the flow last stopped. A flow that ends with an error is
// logged with its traceback and input is switched back on, so the game keeps
// taking events.
//
// Each run of the script between two waits (a resume of the flow, a call
// the host makes on the state, a deferred command) may run at most
// kWindowScriptInstructions Lua instructions, and spend at most
// kWindowScriptCpuNs of the thread's processor time (the natives it calls
// included, so a loop of heavy library calls, which runs few instructions,
// is bounded too). Code that runs past either (a loop that never ends in a
// screen's file or a button's command) fails as on a Lua error, naming
// where it was: a screen's file then ends as a screen that fails does, and
// the flow goes on (core/lua/script.h, SetRunBudget).
//
// The globals: the script's own are the window globals
// (window_script_windows.cpp: windows and descriptions) and the message
// globals (window_script_messages.cpp: messages and the protocol); every
// other global comes from a Lua module (lua_modules.h): first the engine's
// "platform", "assets" and "sprites" modules (platform_globals.h,
// asset_globals.h, sprite_globals.h), then, after the screen-flow chunk,
// the modules mobile/ and the game registered. A module keeps what it needs
// per script in an object the script holds for it (GetModuleObject).
//
// Lifecycle: while the script lives, the engine's windowScriptState hook
// answers its Lua state (keyframe commands and animation data run there).
// The modules' objects go after the script's last garbage collection, in
// the reverse order of their making, before the state closes.
//
// Main thread only.
//
// Configuration read: "gamename" and the keys the modules read
// (platform_globals.h).
#pragma once

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/lua/binding.h"
#include "core/lua/script.h"
#include "base/str.h"

namespace CV52 {

class TSprite;
class TLuaFunction;
class TLuaTable;
class TMessage;
class TModalWindow;
class TWindow;
struct SLuaModule;

// Far more than any screen runs between two waits (a screen is built in a
// few hundred thousand); a loop that never ends reaches it in a second or
// two.
inline constexpr int64_t kWindowScriptInstructions = 100000000;
inline constexpr const char* kWindowScriptBudgetMessage =
    "ran 100000000 instructions without waiting; the window script's run is ended as on an error";
// Far more processor time than any screen's run takes, the building of a
// level's screen under the sanitizer build included (well under a second),
// and still an end within seconds for a loop whose every instruction is a
// long call (string.rep of a long string, a sort of a large table).
inline constexpr int64_t kWindowScriptCpuNs = 5000000000;
inline constexpr const char* kWindowScriptCpuMessage =
    "ran 5 seconds of processor time without waiting; the window script's run is ended as on an error";

class TWindowScript : public TScript {
 public:
  // Makes its own state when `L` is null (the platform's case).
  explicit TWindowScript(lua_State* L = nullptr);
  ~TWindowScript() override;

  // --- The message protocol (window_script_messages.cpp) ---------------------
  bool InjectFunction() override;
  int Resume(int nargs) override;
  // Hands a message (owned from now on; null with a command) and a command
  // (borrowed; pushed when not null) to the screen flow. Always true.
  virtual bool OnMessage(TMessage* message, TLuaFunction* command);
  // The application is shutting down: a running movie stops.
  void CloseRequested();
  bool IsCloseRequested() const { return mCloseRequested; }
  // The flow is blocked in HandleGetMessage.
  bool IsWaitingForMessage() const { return mWaiting; }
  // Resumes of the flow so far, for the tests and the benchmark.
  uint64_t GetResumeCount() const { return mResumeCount; }

  // --- Windows (window_script_windows.cpp) ------------------------------------
  // A new window stack starts at `modal` (null: empty).
  virtual void NewModalWindow(TModalWindow* modal);
  void PushWindow(TWindow* window);
  // Removes the last entry unless it is the only one.
  void PopWindow();
  TWindow* GetCurrentWindow() const { return mWindowStack.empty() ? nullptr : mWindowStack.back(); }
  const std::vector<TWindow*>& GetWindowStack() const { return mWindowStack; }
  // A window that is being destroyed leaves the stack.
  void ForgetWindow(TWindow* window);

  // Defines the Lua constructor global `name` (a Lua identifier; any other
  // name is refused with one line) and records the class id under it,
  // replacing an earlier one.
  bool AddWindowType(const str& name, int classId);
  // The class id registered under `name`, or 0.
  int GetWindowType(const str& name) const;
  // The current window adopts `window`, which is initialised from `style`
  // and pushed. A window its parent refuses is deleted and a plain window
  // takes its place (false).
  bool InitWindow(TWindow* window, TLuaTable* style);
  // Stores the flag; answers the previous value.
  bool EnableStringTable(bool on);
  bool IsStringTableEnabled() const { return mStringTable; }

  // Defines the Lua constructor global `name` (a Lua identifier; any other
  // name is refused with one line) that builds the sprite through DoSprite,
  // and records the class id under it, replacing an earlier one.
  bool AddSpriteType(const str& name, int classId);
  // The sprite class id registered under `name`, or 0.
  int GetSpriteType(const str& name) const;
  // The "sprites" module's root sprite (never null while a script with a
  // state of its own lives) and its stack of sprites being built.
  const std::shared_ptr<TSprite>& GetRootSprite() const;
  const std::vector<std::shared_ptr<TSprite>>& GetSpriteStack() const;
  // Asset loaders the "assets" module keeps for _Load.
  size_t GetLoaderCount() const;

  // The object of class T that the script keeps for a module: made as
  // T(*this) on the first request, the same one after, destroyed with the
  // script (see Lifecycle). A module's globals bind to it.
  template <class T>
  T& GetModuleObject();
  // The object when it was made, else null.
  template <class T>
  T* FindModuleObject() const;
  // Runs `module` on every live window script (with a state of its own).
  static void RunModuleOnLiveScripts(const SLuaModule& module);

  // The script attached to the window manager, or null.
  static TWindowScript* GetInstance();

  // Globals: the natives as the binding layer calls them. Public so that
  // the theme files bind them; scripts reach them through Lua.
  str GetLabel(const str& name);
  void SetLabel(const str& name, const str& text);
  void RegisterHotkey(const str& key, const str& button);
  void SetBitmap(const str& name, const str& texture, double scale);
  void SetPosition(const str& name, int x, int y);
  // Takes ownership of the function (null: no command is set).
  void SetCommand(const str& name, TLuaFunction* function);
  void SetWindowName(const str& name);
  void FillRect(TLuaTable* rect, TLuaTable* color);
  void DoSelectLayer(int layer);
  bool SetWindowVisible(const str& name, bool visible);
  bool GetButtonToggleState(const str& name);
  void SetButtonToggleState(const str& name, bool on);
  void LuaPopWindow() { PopWindow(); }
  void RealSetFocus(const str& name);
  void UpdateWindow();
  str PushModal(const str& name);
  void ClearModalChildren();
  int GetWindowDepth();
  void DoPopModal(const str& name);
  void GenericCreate(TLuaTable* table);
  void PostCreate(TLuaTable* table, const str& typeName);
  bool ImageLoaded(const str& name);
  void DestroyWindow(const str& name);
  void DoFitToChildren();
  void SetWindowDeviceRelative();

 protected:
  // A new coroutine defined the host globals again: the registered modules
  // run again.
  void HostGlobalsRedefined() override;

 private:
  // The base of the objects kept for modules, destroyed through it.
  struct TModuleObject {
    virtual ~TModuleObject() = default;
  };
  template <class T>
  struct THeldObject final : TModuleObject {
    explicit THeldObject(TWindowScript& script) : mObject(script) {}
    T mObject;
  };
  // One address per class T, which finds its object.
  template <class T>
  static const void* ModuleObjectKey() {
    static const char sKey = 0;
    return &sKey;
  }
  // Runs a module's function, leaving the state's stack as it found it.
  void RunModule(const SLuaModule& module);

  void RegisterWindowGlobals();
  void RegisterMessageGlobals();
  void UnregisterMessageGlobals();
  // Defines the constructor global `name` whose command calls `builder`
  // (DoWindow or DoSprite); false for a name that is not a Lua identifier.
  bool DefineTypeConstructor(const str& name, const char* builder, const char* what);
  void RunScreenInit();
  // The top modal's child `name` (any depth), or null.
  TWindow* FindInTopModal(const str& name);
  // Pushes the message onto the main state (ownership passes to Lua).
  void PushMessageValue(TMessage* message);
  // Appends the value on top of the main state to the global table `queue`.
  void AppendToQueue(const char* queue, const char* what);
  // Runs gDeferredCommand while the flow left one; answers the last status.
  int RunDeferredCommands(int status);

  friend int jxWindowScriptHandleGetMessage(lua_State* L);

  std::vector<TWindow*> mWindowStack;
  std::map<str, int> mWindowTypes;
  std::map<str, int> mSpriteTypes;
  // The modules' objects in the order they were made.
  std::vector<std::pair<const void*, std::unique_ptr<TModuleObject>>> mModuleObjects;
  bool mStringTable = false;
  bool mCloseRequested = false;
  // The message protocol.
  bool mWaiting = false;
  lua_State* mWaitThread = nullptr;
  int mWaitDepth = 0;
  int mResumeDepth = 0;
  // Set by HandleGetMessage as the flow stops: whether it saw a function in
  // gDeferredCommand (mDeferredPending), when that is what the host would see.
  bool mDeferredKnown = false;
  bool mDeferredPending = false;
  uint64_t mResumeCount = 0;
  // Registry references of the names "gDeferredCommand" and "gYieldResult".
  int mDeferredCommandRef = LUA_NOREF;
  int mYieldResultRef = LUA_NOREF;
  // Registry reference of the box HandleGetMessage finds this script in.
  int mBoxRef = LUA_NOREF;
  TLiveness mLiveness;
};

// The Lua global HandleGetMessage (window_script_messages.cpp).
int jxWindowScriptHandleGetMessage(lua_State* L);

template <class T>
T& TWindowScript::GetModuleObject() {
  if (T* found = FindModuleObject<T>()) return *found;
  auto held = std::make_unique<THeldObject<T>>(*this);
  T& object = held->mObject;
  mModuleObjects.emplace_back(ModuleObjectKey<T>(), std::move(held));
  return object;
}

template <class T>
T* TWindowScript::FindModuleObject() const {
  for (const auto& entry : mModuleObjects)
    if (entry.first == ModuleObjectKey<T>()) return &static_cast<THeldObject<T>&>(*entry.second).mObject;
  return nullptr;
}

}  // namespace CV52
