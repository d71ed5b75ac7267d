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
// The globals are split by theme: window_script_windows.cpp (windows and
// descriptions), window_script_messages.cpp (messages and the protocol),
// window_script_assets.cpp (loaders, sounds, strings, JSON) and
// window_script_platform.cpp (random numbers, time, configuration, input,
// the movie host). "GetConfig" and "IsEnabled" never answer the secret keys
// (the encryption and install keys, device identifiers, service keys): they
// give the caller's default (and false) and write one line naming the key.
//
// Sprites: InitSpriteLibrary makes the root sprite the current one;
// CreateSprite makes a sprite of a registered sprite type, the current
// sprite adopts it, it is initialised from its table and becomes the
// current sprite until PostCreateSprite; RemoveSprite takes a child of the
// root away by name. The chunk's DoSprite and MakeSpriteLibrary are written
// in these.
//
// Lifecycle: while the script lives, the engine's windowScriptState hook
// answers its Lua state (keyframe commands and animation data run there).
// Movies go through TFlashHost, which never starts on this platform: a
// request makes a host, asks it to start and deletes it again.
//
// Main thread only.
//
// Configuration read: "gamename" and the other keys a script names through
// GetConfig and IsEnabled (secret keys refused, see above).
#pragma once

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <map>
#include <memory>
#include <vector>

#include "core/lua/binding.h"
#include "core/lua/script.h"
#include "core/str.h"
#include "core/window/flash_host.h"

namespace CV52 {

class TAssetLoader;
class TSprite;
class TLuaFunction;
class TLuaTable;
class TMessage;
class TModalWindow;
class TWindow;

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
  // The current sprite (when there is one) adopts `sprite`, which is then
  // initialised from `style` and becomes the current sprite.
  void InitSprite(std::shared_ptr<TSprite>& sprite, TLuaTable* style);
  // The root of the sprites scripts make; never null while the script lives.
  const std::shared_ptr<TSprite>& GetRootSprite() const { return mRootSprite; }
  const std::vector<std::shared_ptr<TSprite>>& GetSpriteStack() const { return mSpriteStack; }

  // Asset loaders kept by _Load, by spec + ":" + group.
  size_t GetLoaderCount() const { return mLoaders.size(); }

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

  void LoaderReset();
  void Load(const str& spec, const str& group);
  void Unload(const str& spec, const str& group);
  void PlaySound(const str& name);
  str GetString(const str& id, const str& p1, const str& p2, const str& p3, const str& p4, const str& p5);
  str JsonStringify(TLuaTable* table);

  void InitSpriteLibrary();
  void CreateSprite(TLuaTable* table);
  void PostCreateSprite(TLuaTable* table, const str& name);
  void RemoveSprite(const str& name);
  std::unique_ptr<TLuaTable> JsonParse(const str& text);

  int RandRange(int lo, int hi);
  double RandFloat();
  double GetTimer();
  str GetConfig(const str& key, const str& fallback);
  bool IsEnabled(const str& key);
  bool StringToClipboard(const str& text);
  void IgnoreInputEvents(bool on);
  bool StartMovie(const str& file, bool translate, bool allowInput);
  bool IsMoviePlaying();
  bool IsMovieReady();
  void StopMovie();
  str GetMovieVariable(const str& name, const str& fallback);
  bool SetMovieVariable(const str& name, const str& value);

  // True for the configuration keys scripts may not read.
  static bool IsSecretKey(const str& key);

 private:
  void RegisterWindowGlobals();
  void RegisterMessageGlobals();
  void UnregisterMessageGlobals();
  void RegisterAssetGlobals();
  void RegisterPlatformGlobals();
  void RegisterSpriteGlobals();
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
  // The sprites being built; the last is the current sprite.
  std::vector<std::shared_ptr<TSprite>> mSpriteStack;
  std::shared_ptr<TSprite> mRootSprite;
  // Only while a movie plays, which on this platform is never.
  std::unique_ptr<TFlashHost> mMovie;
  std::map<str, std::unique_ptr<TAssetLoader>> mLoaders;
  // Loaders forgotten by LoaderReset, kept with their assets until the end.
  std::vector<std::unique_ptr<TAssetLoader>> mRetiredLoaders;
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

}  // namespace CV52
