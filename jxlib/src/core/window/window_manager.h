// The window system's one manager: the stack of modal windows (the screen at
// the bottom, dialogs above it), the focus window, overlay windows drawn
// above everything, the queue of window messages and the windows waiting to
// be destroyed. The platform calls it three times a frame: Update, DrawStack
// and HandleEvent for every input or system event. It owns the window
// script, through which messages reach the Lua screen flow.
//
// Windows may push or pop modals, destroy windows and post messages from
// inside event, message and draw handlers: a pop stops the current drawing
// pass, destruction always waits for ClearDestroyedWindows, and listener
// delivery works on a snapshot. Each window handed to SafeDestroyWindow is
// deleted exactly once: a window that still has a parent is orphaned first,
// and a window's destructor takes its descendants off the pending list.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/event.h"
#include "base/math.h"
#include "base/str.h"

struct lua_State;

namespace CV52 {

class TLuaFunction;
class TMessage;
class TModalWindow;
class TScreen;
class TTexture;
class TWindow;
class TWindowScript;

class TWindowManager {
 public:
  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // The services context's window manager, or null.
  static TWindowManager* GetInstance();
  // Asks the services context's window manager, if there is one, to redraw.
  static void InvalidateCurrent() {
    if (TWindowManager* wm = GetInstance()) wm->InvalidateScreen();
  }

  // Frame and events.
  bool Update(float elapsed);
  void DrawStack();
  void DrawLayer(int mode);
  void HandleEvent(const TEvent* event);

  // Modal stack and focus.
  void PushModal(TModalWindow* modal);
  void PopModal(const str& name);
  void _PopModal();
  TModalWindow* GetTopModalWindow() const;
  // Bottom first.
  const std::vector<TModalWindow*>& GetModalStack() const { return mModalStack; }
  void SetScreen(TScreen* screen);
  TScreen* GetScreen() const { return mRoot; }
  bool SetFocus(TWindow* window);
  TWindow* GetFocus() const { return mFocus; }
  void SetTopModalOnly(bool on) { mTopModalOnly = on; }
  void InvalidateScreen() { mRedraw = true; }
  bool NeedsRedraw() const { return mRedraw; }
  bool IsDrawAborted() const { return mAbortDraw; }

  // Windows.
  void SafeDestroyWindow(TWindow* window);
  void ClearDestroyedWindows();
  bool IsPendingDestroy(const TWindow* window) const;
  void OnDestroyWindow(TWindow* window);
  void PurgeWindowListener(TWindow* window);
  // The caller keeps ownership until BeginShutdown, which deletes them.
  void AdoptOverlayWindow(TWindow* window);
  bool OrphanOverlayWindow(TWindow* window);
  bool OnMouseHover(TWindow* window, const TPoint& point);

  // Messages.
  void PostWindowMessage(TMessage* message);
  void DispatchMessages();
  void DispatchWindowMessage(TMessage* message);
  void OnScriptMessage(TMessage* message, TLuaFunction* command);
  int GetQueuedMessageCount() const { return static_cast<int>(mQueue.size()); }

  // Script. The window manager owns the attached script and runs it as a
  // frame task of the platform's task list (through a task that holds it
  // weakly); a memory warning collects its garbage.
  void AttachWindowScript(TWindowScript* script);
  TWindowScript* GetScript() const { return mScript; }
  // Forwarded to the script's AddWindowType.
  bool AddWindowType(const str& name, int classId);
  // Runs a Lua file, or Lua text, with `window` as the current window.
  bool RunScript(TWindow* window, const str& name);
  // Runs the content's screen flow on the screen: a file that returns the
  // function the window script then runs as its coroutine, which opens the
  // first screen. True when it did; a file that cannot be found or returns
  // no function leaves the screen empty and says so in one line, once (a
  // file that fails reports its error as every script does).
  bool RunScreenFlow(const str& name);
  int DoLuaString(TWindow* window, const str& text);
  // Stores the flag (in the script once there is one) and answers the
  // previous value.
  bool EnableStringTable(bool on);
  bool IsStringTableEnabled() const;

  // The screen texture the root screen draws; released on event kind 11.
  void SetScreenTexture(const std::shared_ptr<TTexture>& texture) { mScreenTexture = texture; }
  const std::shared_ptr<TTexture>& GetScreenTexture() const { return mScreenTexture; }

  // Lifecycle: pops every modal, deletes pending and overlay windows and
  // queued messages.
  void BeginShutdown();
  // Deletes the window script; the teardown does this while the renderer and
  // the sounds still exist.
  void DestroyWindows();
  bool IsShuttingDown() const { return mShutDown; }

  // The root screen's size (device pixels), for the shell.
  bool HasScreen() const { return mRoot != nullptr; }
  int GetScreenWidth() const;
  int GetScreenHeight() const;

 private:
  bool DeliverToListeners(TModalWindow* modal, TEvent& event, const TPoint& point, bool mouse);
  // Where the overlay walk goes on after `drawn` (at `index`, with `next`
  // after it) has drawn.
  size_t NextOverlayAfter(const TWindow* drawn, const TWindow* next, size_t index) const;

  TScreen* mRoot = nullptr;
  std::vector<TModalWindow*> mModalStack;  // bottom first
  std::vector<TWindow*> mPending;
  std::vector<TWindow*> mOverlays;  // newest first
  TWindow* mFocus = nullptr;
  // Oldest first, from mQueueHead on (the entries before it are dispatched).
  std::vector<TMessage*> mQueue;
  size_t mQueueHead = 0;
  TWindowScript* mScript = nullptr;
  std::shared_ptr<TTexture> mScreenTexture;
  bool mTopModalOnly = false;
  bool mRedraw = true;
  bool mAbortDraw = false;
  bool mShutDown = false;
  bool mStringTable = false;
  // Cleared when the window manager goes: its Lua globals check it.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// The attached window script's own Lua state, where screens bind their
// globals; null without a window manager or a script.
lua_State* jxWindowScriptState();

}  // namespace CV52
