/*
 * Keeps the stack of modal windows, the overlays drawn over them, the focus window, the queue of
 * window messages and the list of windows waiting to be deleted. An input event is tried on the
 * top modal's mouse listeners, then on the overlays, then on the window under the point; keys go
 * to the focus window. What a window leaves may be posted as a message, and a message climbs the
 * parent chain from its target, the focus window or the top modal. Handlers may change all of
 * these lists while they are walked, so the loops use copies, look entries up again or stop early.
 * Deletion is deferred: a destroyed window waits in mPending until Update or HandleEvent reaches a
 * point where it clears the list.
 */
#include "core/window/window_manager.h"

#include <lua5.1/lua.h>

#include <algorithm>

#include "core/asset.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "core/logonce.h"
#include "core/lua/binding.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/texture/texture.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_script.h"

namespace CV52 {

namespace {

// The walk starts at the window itself, so a window counts as its own ancestor; a null window
// answers false.
bool IsAncestorOrSelf(const TWindow* ancestor, const TWindow* window) {
  for (const TWindow* w = window; w; w = w->GetParent())
    if (w == ancestor) return true;
  return false;
}

// Children before their parents.
class TModalPoppedSpider : public TWindowSpider {
 public:
  // Passes itself down, so one visitor serves the whole subtree; answering true keeps the siblings
  // coming.
  bool Process(TWindow* window) override {
    window->ForEachChild(this, false);
    window->OnParentModalPopped();
    return true;
  }
};

// Runs the window script as a frame task. The window manager owns the
// script; this task only holds it while it lives.
class TScriptTask : public TTask {
 public:
  explicit TScriptTask(TWindowScript* script) : mScript(script), mAlive(script->GetAliveFlag()) {}
  // The shared flag is tested before the raw script pointer is used, since the task list may hold
  // this task longer than the manager holds the script.
  bool Ready(ETaskContext context) override { return *mAlive && mScript->Ready(context); }
  bool DoTask() override { return *mAlive && mScript->DoTask(); }

 private:
  TWindowScript* mScript;
  std::shared_ptr<const bool> mAlive;
};

// Installed as a plain function pointer in the lifecycle hooks, so it looks the script up at each
// call instead of keeping a pointer that could go stale. Without a manager, script or Lua state it
// does nothing.
void CollectScriptGarbage() {
  TWindowManager* wm = TWindowManager::GetInstance();
  TWindowScript* script = wm ? wm->GetScript() : nullptr;
  if (script && script->GetOwnState()) lua_gc(script->GetOwnState(), LUA_GCCOLLECT, 0);
}

}  // namespace

TWindowManager::TWindowManager() = default;

TWindowManager::~TWindowManager() {
  *mAlive = false;
  // Must come before the script is deleted: popping modals and destroying windows still call
  // NewModalWindow and ForgetWindow on it.
  BeginShutdown();
  delete mScript;
  mScript = nullptr;
}

TWindowManager* TWindowManager::GetInstance() { return TEngineServices::Get().mWindowManager.Get(); }

lua_State* jxWindowScriptState() {
  TWindowManager* wm = TWindowManager::GetInstance();
  TWindowScript* script = wm ? wm->GetScript() : nullptr;
  return script ? script->GetOwnState() : nullptr;
}

// --- Frame and events -----------------------------------------------------------

bool TWindowManager::Update(float elapsed) {
  (void)elapsed;
  TTaskList* tasks = TEngineServices::Get().GetTaskList();
  if (!tasks) return false;
  // Tasks come first, so messages they post are dispatched in the same frame; the top modal is
  // fetched only after that, because both steps may change the stack. Pending windows are deleted
  // last, when no task or handler of this step is still running on them.
  tasks->DoAll(TTask::kUpdateContext);
  DispatchMessages();
  if (TModalWindow* top = GetTopModalWindow()) top->DoModalProcess(TTask::kUpdateContext);
  ClearDestroyedWindows();
  return true;
}

void TWindowManager::HandleEvent(const TEvent* event) {
  if (!event) return;
  if (TAssetManager* assets = TAssetManager::GetInstance()) assets->Idle();
  // Messages already waiting go out before the event, so the event meets the stack and focus they
  // leave behind.
  DispatchMessages();
  if (event->type == TEvent::kReleaseScreenTextureEvent) mScreenTexture.reset();
  // A tick serves a pending wait of the screen flow (its time-out, or a
  // WaitForMessage the game wakes). Only a suspended flow is resumed: one
  // that is running sent this event itself, and resuming would end it
  // under its own feet.
  if (event->type == TEvent::kTickEvent && mScript && mScript->CoroutineWaiting()) mScript->Resume(0);
  // Windows given up earlier are deleted before any hit test, and before top is fetched.
  ClearDestroyedWindows();
  if (mModalStack.empty()) return;
  TModalWindow* top = GetTopModalWindow();
  if (!top) {
    TEngineServices::Get().RequestQuit();
    return;
  }
  // The coordinates are rewritten for each receiver; the copy leaves the caller's event as it was.
  TEvent copy = *event;
  const TPoint screenPoint(event->x, event->y);
  switch (event->type) {
    case TEvent::kMouseLeaveEvent:
      // A leave event has no receiver under a point: it goes to the listeners alone, and no hit
      // test follows.
      if (top->HasMouseListeners()) DeliverToListeners(top, copy, screenPoint, false);
      DispatchMessages();
      return;
    case TEvent::kMouseDownEvent:
    case TEvent::kExtendedMouseEvent:
    case TEvent::kMouseUpEvent:
    case TEvent::kMouseMoveEvent:
    case TEvent::kMouseHoverEvent: {
      // Listeners come before overlays and hit testing, whether or not the point is inside them;
      // one that consumes the event ends its way here.
      if (top->HasMouseListeners() && DeliverToListeners(top, copy, screenPoint, true)) return;
      const bool cursorMode = TEngineServices::Get().GetCursorMode() != 0;
      // In cursor mode a move is for listeners only.
      if (event->type == TEvent::kMouseMoveEvent && cursorMode) return;
      // Walks a copy, because a handler may adopt or orphan overlays and so invalidate iterators
      // into mOverlays.
      const std::vector<TWindow*> overlays = mOverlays;
      for (TWindow* overlay : overlays) {
        // Both bits must be set; a visible but disabled overlay is passed over and the point goes
        // on to what is below.
        if ((overlay->GetFlags() & (TWindow::kEnabled | TWindow::kVisible)) != (TWindow::kEnabled | TWindow::kVisible))
          continue;
        TRect area;
        overlay->GetWindowRect(&area);
        // Only an overlay under the point is asked: its own hit test answers
        // the overlay itself for any point.
        if (!area.Contains(screenPoint)) continue;
        TWindow* hit = overlay->ChildWindowFromPoint(TPoint(screenPoint.x - area.left, screenPoint.y - area.top), -1);
        if (!hit) continue;
        TRect hitRect;
        hit->GetWindowRect(&hitRect);
        // Converted again from screen coordinates, because the hit may be a nested child. With the
        // overlay at (100, 50) and the hit at (120, 60), screen point (125, 70) is (25, 20) for
        // the hit test and (5, 10) for the window that handles it.
        copy.x = screenPoint.x - hitRect.left;
        copy.y = screenPoint.y - hitRect.top;
        if (hit->HandleEvent(&copy, false)) {
          DispatchMessages();
          return;
        }
      }
      TRect topRect;
      top->GetWindowRect(&topRect);
      TWindow* hit = top->ChildWindowFromPoint(TPoint(screenPoint.x - topRect.left, screenPoint.y - topRect.top), -1);
      if (!hit) hit = top;
      TRect hitRect;
      hit->GetWindowRect(&hitRect);
      // An overlay that declined may have left its own coordinates in the copy, so it starts again
      // from the event.
      copy = *event;
      copy.x = screenPoint.x - hitRect.left;
      copy.y = screenPoint.y - hitRect.top;
      // Only a button release that nobody took counts as "any key"; an untaken press or move is
      // dropped. The message has no target, so the dispatch picks the receiver.
      if (!hit->HandleEvent(&copy, false) && event->type == TEvent::kMouseUpEvent)
        PostWindowMessage(new TMessage(TMessage::kPressAnyKey, str("mouse:up"), nullptr));
      DispatchMessages();
      return;
    }
    case TEvent::kKeyDownEvent:
    case TEvent::kKeyUpEvent:
    case TEvent::kCharEvent: {
      // Without a focus window the top modal is asked, and what it leaves
      // is dropped; a key down the focus window leaves reaches Lua as
      // "any key".
      if (!mFocus) {
        top->HandleEvent(&copy, false);
      } else if (!mFocus->HandleEvent(&copy, false) && event->type == TEvent::kKeyDownEvent) {
        // Negative codes are keys with a name and become "key:" plus that name; codes from zero up
        // become "raw:" plus the number.
        const str name = event->code < 0 ? str("key:") + TEvent::GetKeyName(event->code)
                                         : str("raw:") + str(static_cast<int>(event->code));
        PostWindowMessage(new TMessage(TMessage::kPressAnyKey, name, nullptr));
      }
      DispatchMessages();
      return;
    }
    case TEvent::kActivateEvent:
      return;
    default:
      DispatchMessages();
      // The top modal is fetched again, since the messages just dispatched may have pushed or
      // popped one.
      if (TModalWindow* now = GetTopModalWindow()) now->HandleEvent(&copy, false);
      return;
  }
}

// Answers true when the event was consumed. After the listener list changed
// during delivery, delivery goes on with every later window of the snapshot
// that is still a listener.
bool TWindowManager::DeliverToListeners(TModalWindow* modal, TEvent& event, const TPoint& point, bool mouse) {
  const std::vector<TWindow*> snapshot = modal->GetMouseListeners();
  modal->SetListenersChanged(false);
  const bool cursorMode = TEngineServices::Get().GetCursorMode() != 0;
  for (TWindow* listener : snapshot) {
    // An earlier listener may have removed this one, so membership is checked before the pointer
    // is used.
    if (!modal->IsMouseListener(listener)) continue;
    if (!mouse) {
      listener->OnMouseLeave();
      // A handler that pushed or popped a modal ends the delivery, and the event counts as
      // consumed: the rest of the snapshot belongs to a modal that is no longer on top.
      if (GetTopModalWindow() != modal) return true;
      if (modal->GetListenersChanged()) modal->SetListenersChanged(false);
      continue;
    }
    TRect area;
    listener->GetWindowRect(&area);
    bool deliver = true;
    // Outside its rectangle a listener first gets OnMouseLeave, then still gets the event unless
    // it stopped listening in that call. This lets a window that is being dragged follow the mouse
    // beyond its edges.
    if (!area.Contains(point) && !cursorMode) {
      listener->OnMouseLeave();
      if (GetTopModalWindow() != modal) return true;
      deliver = modal->IsMouseListener(listener);
    }
    if (deliver) {
      TEvent local = event;
      // A move in cursor mode keeps the event's own numbers; everything else is made relative to
      // the listener's top left corner.
      if (!(event.type == TEvent::kMouseMoveEvent && cursorMode)) {
        local.x = point.x - area.left;
        local.y = point.y - area.top;
      }
      if (listener->HandleEvent(&local, false)) return true;
      if (GetTopModalWindow() != modal) return true;
    }
    if (modal->GetListenersChanged()) modal->SetListenersChanged(false);
  }
  return false;
}

void TWindowManager::DrawStack() {
  mAbortDraw = false;
  if (mModalStack.empty() || !GetTopModalWindow()) return;
  if (TTaskList* tasks = TEngineServices::Get().GetTaskList(); tasks) {
    // Draw tasks run before BeginDraw and may change the stack, so the top modal is fetched after
    // them.
    tasks->DoAll(TTask::kDrawContext);
    if (TModalWindow* top = GetTopModalWindow()) top->DoModalProcess(TTask::kDrawContext);
  }
  // Cleared a second time because a task may have popped a modal, which sets the flag; DrawLayer
  // would then return at once and the frame would show no modal.
  mAbortDraw = false;
  TRenderer* renderer = TRenderer::Peek();
  // When drawing cannot begin, mRedraw stays as it was, so a wanted redraw is not lost.
  if (!renderer || !renderer->BeginDraw()) return;
  renderer->ClearZBuffer(1.0f);
  // Cleared before the windows draw, so that a pop during drawing can set it again for the next
  // frame.
  mRedraw = false;
  DrawLayer(0);
  // An overlay may add or remove overlays while it draws: the walk goes on
  // from where that overlay is now, or from the one that was to come next,
  // so none is drawn twice and none is skipped.
  for (size_t i = 0; i < mOverlays.size();) {
    TWindow* const overlay = mOverlays[i];
    TWindow* const next = i + 1 < mOverlays.size() ? mOverlays[i + 1] : nullptr;
    overlay->DoDraw(TWindow::kNormalDraw);
    i = NextOverlayAfter(overlay, next, i);
  }
  renderer->EndDraw(true);
}

// Mode 0 draws the stack from the bottom up, mode 2 the top modal alone, and any other mode
// everything but the top one. mTopModalOnly forces the top alone in every mode.
void TWindowManager::DrawLayer(int mode) {
  if (mAbortDraw || mModalStack.empty()) return;
  TModalWindow* top = GetTopModalWindow();
  if (!top) return;
  const TWindow::EDrawMode drawMode = static_cast<TWindow::EDrawMode>(mode);
  if (mode == 2 || mTopModalOnly) {
    top->DoDraw(drawMode);
    return;
  }
  size_t start = 0;
  if (mRoot) {
    TRect root;
    mRoot->GetWindowRect(&root);
    // Searches from the top down for the highest opaque modal that covers the whole root; whatever
    // lies below it cannot be seen. With a screen, an opaque full-size modal and a small dialog on
    // the stack, start becomes 1 and the screen is not drawn. Without a match it stays 0.
    for (size_t i = mModalStack.size(); i-- > 0;) {
      TModalWindow* m = mModalStack[i];
      if (!m || !(m->GetFlags() & TWindow::kOpaque)) continue;
      TRect r;
      m->GetWindowRect(&r);
      if (r.left <= root.left && r.top <= root.top && r.right >= root.right && r.bottom >= root.bottom) {
        start = i;
        break;
      }
    }
  }
  for (size_t i = start; i < mModalStack.size(); ++i) {
    TModalWindow* m = mModalStack[i];
    if (mode != 0 && i + 1 == mModalStack.size()) continue;
    if (m) m->DoDraw(drawMode);
    // A pop while drawing has shortened the stack, so the walk stops instead of going on with old
    // indexes.
    if (mAbortDraw) return;
  }
}

// --- Modal stack and focus -----------------------------------------------------

TModalWindow* TWindowManager::GetTopModalWindow() const { return mModalStack.empty() ? nullptr : mModalStack.back(); }

// Puts a modal on top, makes it a child of the former top and gives it the focus. The first modal
// has no parent, and no clock is paused for it.
void TWindowManager::PushModal(TModalWindow* modal) {
  if (!modal) return;
  TModalWindow* top = GetTopModalWindow();
  if (!top) {
    mModalStack.push_back(modal);
  } else {
    // The old top's listeners are told the mouse has left while it is still on top. The list is
    // copied and each entry checked again, as one OnMouseLeave may remove other listeners.
    const std::vector<TWindow*> listeners = top->GetMouseListeners();
    for (TWindow* listener : listeners)
      if (top->IsMouseListener(listener) && listener->FindParentModal()) listener->OnMouseLeave();
    mModalStack.push_back(modal);
    // Adopted without notification: OnNewParent is called below, once the focus and the script
    // know the modal.
    top->AdoptChild(modal, false);
    // The covered modal's clock stands still from here on; PopModal starts it again, _PopModal
    // does not.
    top->GetClock()->Pause();
  }
  SetFocus(modal);
  if (mScript) mScript->NewModalWindow(modal);
  modal->OnNewParent();
  // A modal still without a width after OnNewParent takes both width and height from its parent,
  // replacing any height it had.
  if (modal->GetWindowWidth() == 0 && modal->GetParent()) {
    TWindow* parent = modal->GetParent();
    modal->SetWindowSize(static_cast<unsigned>(parent->GetWindowWidth()),
                         static_cast<unsigned>(parent->GetWindowHeight()));
  }
  mRedraw = true;
}

// Takes one modal off the stack and leaves the new top's clock alone, so a caller popping several
// can start just the last one.
void TWindowManager::_PopModal() {
  if (mModalStack.empty()) return;
  TModalWindow* popped = mModalStack.back();
  mModalStack.pop_back();
  if (popped) {
    if (TWindow* parent = popped->GetParent()) parent->OrphanChild(popped);
    // Only queues the window, so popped can still be used for the rest of this method.
    SafeDestroyWindow(popped);
    popped->DestroyTasks();
  }
  if (TModalWindow* top = GetTopModalWindow()) {
    if (mScript) mScript->NewModalWindow(top);
    SetFocus(top);
  } else if (mScript) {
    mScript->NewModalWindow(nullptr);
  }
  if (popped) {
    // The children hear of the pop once the new top has the script and the focus; the popped
    // window itself is not called.
    TModalPoppedSpider spider;
    popped->ForEachChild(&spider, false);
  }
  mRedraw = true;
  // Tells a DrawLayer that may be running that its indexes no longer fit the stack.
  mAbortDraw = true;
}

// Pops down to and including the named modal: with A, B and C stacked, naming B removes C and B
// and starts A's clock. The name may also be an id in the "%8x" form, padded with blanks to eight
// characters, so id 26 is six blanks and "1a".
void TWindowManager::PopModal(const str& name) {
  const auto named = [&name](const TWindow* w) { return w->GetName() == name || w->GetID() == name; };
  bool found = false;
  // The whole parent chain is searched before anything is popped, so an unknown name leaves the
  // stack alone.
  for (TWindow* w = GetTopModalWindow(); w; w = w->GetParent())
    if (named(w)) {
      found = true;
      break;
    }
  if (!found) return;
  while (!mModalStack.empty()) {
    TModalWindow* noted = mModalStack.back();
    _PopModal();
    // noted is still readable after the pop, because its deletion is only queued.
    if (noted && named(noted)) break;
  }
  if (TModalWindow* top = GetTopModalWindow()) top->GetClock()->Start();
}

void TWindowManager::SetScreen(TScreen* screen) {
  if (!screen) return;
  // Set before the push, so that the handlers PushModal calls already see the new root.
  mRoot = screen;
  PushModal(screen);
  if (TRenderer* renderer = TRenderer::Peek()) {
    const TRect viewport = renderer->GetViewport();
    // The viewport's size replaces whatever size the push gave; without a renderer that size
    // stays.
    screen->SetWindowSize(static_cast<unsigned>(std::max(viewport.right - viewport.left, 0)),
                          static_cast<unsigned>(std::max(viewport.bottom - viewport.top, 0)));
  }
  // PushModal made this call once already; this one comes with the size taken from the viewport.
  screen->OnNewParent();
}

// Answers whether the focus is now on another window than before. The field is set before
// OnSetFocus and read again after it, so a window that passes the focus on within that call has
// the last word. The previous window is only handed over as an argument; it gets no call here.
bool TWindowManager::SetFocus(TWindow* window) {
  TWindow* previous = mFocus;
  mFocus = window;
  if (!window) return previous != nullptr;
  window->OnSetFocus(previous);
  return mFocus != previous;
}

// --- Windows ------------------------------------------------------------------

void TWindowManager::SafeDestroyWindow(TWindow* window) {
  if (!window) return;
  // A window still in the tree would be deleted again by its parent.
  if (TWindow* parent = window->GetParent()) parent->OrphanChild(window);
  // A second entry would mean a second delete, so a repeated call is logged and not queued.
  if (IsPendingDestroy(window))
    jxWriteDbg(str::getFormatted("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                                 static_cast<const void*>(window), jxLogExcerpt(window->GetName())));
  else
    mPending.push_back(window);
  // Waiting messages for the window or its descendants lose their target and will go to the focus
  // window or the top modal. Entries before mQueueHead were already dispatched and may be deleted,
  // so they are not touched.
  for (size_t i = mQueueHead; i < mQueue.size(); ++i) {
    TMessage* message = mQueue[i];
    if (message->GetTarget() && IsAncestorOrSelf(window, message->GetTarget())) message->SetTarget(nullptr);
  }
  PurgeWindowListener(window);
}

bool TWindowManager::IsPendingDestroy(const TWindow* window) const {
  return std::find(mPending.begin(), mPending.end(), window) != mPending.end();
}

void TWindowManager::ClearDestroyedWindows() {
  if (mPending.empty()) return;
  // A window's destructor takes itself and its descendants off the list.
  while (!mPending.empty()) {
    TWindow* window = mPending.front();
    // Taken off the list before the delete, because the destructor changes the list too; for the
    // same reason the loop takes the front anew each time and keeps no iterator.
    mPending.erase(mPending.begin());
    delete window;
  }
  mRedraw = true;
}

// Removes the window from every place where the manager could still find it. It is already being
// destroyed, so its address serves for comparison and lookup only.
void TWindowManager::OnDestroyWindow(TWindow* window) {
  if (!window) return;
  // A modal window's own members are gone by now: it leaves the stack
  // before the other modals are walked.
  const auto onStack = std::find(mModalStack.begin(), mModalStack.end(), window);
  if (onStack != mModalStack.end()) mModalStack.erase(onStack);
  if (mRoot == window) mRoot = nullptr;
  if (mFocus == window) mFocus = nullptr;
  if (mScript) mScript->ForgetWindow(window);
  PurgeWindowListener(window);
  for (TModalWindow* modal : mModalStack)
    if (modal && modal->GetDefaultFocus() == window) modal->SetDefaultFocus(nullptr);
  const auto pending = std::find(mPending.begin(), mPending.end(), window);
  // Matters for a window deleted directly while it was queued: the entry would otherwise be
  // deleted again.
  if (pending != mPending.end()) mPending.erase(pending);
  const auto overlay = std::find(mOverlays.begin(), mOverlays.end(), window);
  if (overlay != mOverlays.end()) mOverlays.erase(overlay);
}

void TWindowManager::PurgeWindowListener(TWindow* window) {
  // The window's own listener list is left out: during destruction it may already be gone.
  for (TModalWindow* modal : mModalStack)
    if (modal && modal != window) modal->RemoveMouseListener(window);
}

void TWindowManager::AdoptOverlayWindow(TWindow* window) {
  // An overlay is listed once at most, as shutdown deletes each entry.
  if (!window || std::find(mOverlays.begin(), mOverlays.end(), window) != mOverlays.end()) return;
  mOverlays.insert(mOverlays.begin(), window);
  window->OnNewParent();
}

// Finds the index to draw next after the list may have changed. If B draws in A, B, C and adds D
// at the front, B is now at 2 and the answer is 3, which is C. If B removed itself instead, C is
// looked up and found at 1. With both gone, the old index is kept within the list.
size_t TWindowManager::NextOverlayAfter(const TWindow* drawn, const TWindow* next, size_t index) const {
  if (index < mOverlays.size() && mOverlays[index] == drawn) return index + 1;
  auto at = std::find(mOverlays.begin(), mOverlays.end(), drawn);
  if (at != mOverlays.end()) return static_cast<size_t>(at - mOverlays.begin()) + 1;
  if (!next) return mOverlays.size();
  at = std::find(mOverlays.begin(), mOverlays.end(), next);
  if (at != mOverlays.end()) return static_cast<size_t>(at - mOverlays.begin());
  return std::min(index, mOverlays.size());
}

// Gives the overlay back without deleting it: shutdown no longer will, so the caller has to.
bool TWindowManager::OrphanOverlayWindow(TWindow* window) {
  const auto at = std::find(mOverlays.begin(), mOverlays.end(), window);
  if (at == mOverlays.end()) return false;
  mOverlays.erase(at);
  return true;
}

bool TWindowManager::OnMouseHover(TWindow* window, const TPoint& point) {
  (void)window;
  (void)point;
  return false;
}

// --- Messages -------------------------------------------------------------------

void TWindowManager::PostWindowMessage(TMessage* message) {
  if (message) mQueue.push_back(message);
}

void TWindowManager::DispatchMessages() {
  // Dispatching may post (and dispatch) more: the head index is shared, and
  // the emptied queue keeps its storage, so a steady flow allocates nothing.
  while (mQueueHead < mQueue.size()) {
    // The head moves on and the storage is tidied before the dispatch, so a nested call starts
    // with the next message and never meets this one again.
    TMessage* message = mQueue[mQueueHead++];
    if (mQueueHead == mQueue.size()) {
      // Drops the dispatched part once it is at least 64 entries and half of the queue, which
      // keeps the moving cheap. At size 100 this happens at head 64 and leaves 36; at size 200 it
      // waits for head 100.
      mQueue.clear();
      mQueueHead = 0;
    } else if (mQueueHead >= 64 && mQueueHead * 2 >= mQueue.size()) {
      mQueue.erase(mQueue.begin(), mQueue.begin() + static_cast<std::ptrdiff_t>(mQueueHead));
      mQueueHead = 0;
    }
    DispatchWindowMessage(message);
  }
}

void TWindowManager::DispatchWindowMessage(TMessage* message) {
  if (!message) return;
  // Quitting needs no receiver, so it works with an empty stack as well.
  if (message->GetType() == TMessage::kQuitNow) {
    delete message;
    TEngineServices::Get().RequestQuit();
    return;
  }
  // Target first, then focus, then top modal. SendWindowMessage takes ownership; with no receiver
  // at all the message is deleted here.
  TWindow* receiver = message->GetTarget();
  if (!receiver) receiver = mFocus;
  if (!receiver) receiver = GetTopModalWindow();
  if (receiver)
    receiver->SendWindowMessage(message);
  else
    delete message;
}

void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* command) {
  if (mScript) {
    mScript->OnMessage(message, command);
    return;
  }
  jxWriteDbg(str::getFormatted(
      "TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing [no script]",
      static_cast<const void*>(message), static_cast<const void*>(command)));
  delete message;
}

// --- Script and lifecycle ----------------------------------------------------------

void TWindowManager::AttachWindowScript(TWindowScript* script) {
  // Attaching the current script again must do nothing, or the next line would delete the script
  // about to be kept.
  if (script == mScript) return;
  delete mScript;
  mScript = script;
  if (!mScript) return;
  // Hands on the setting that EnableStringTable stored while there was no script.
  mScript->EnableStringTable(mStringTable);
  if (TModalWindow* top = GetTopModalWindow()) mScript->PushWindow(top);
  if (lua_State* L = mScript->GetOwnState())
    jxLuaBind(L, "SetTopModalOnly", this, &TWindowManager::SetTopModalOnly, mAlive);
  if (TTaskList* tasks = TEngineServices::Get().GetTaskList()) tasks->AdoptTask(new TScriptTask(mScript));
  TEngineServices::Get().GetLifecycleHooks().collectScriptGarbage = &CollectScriptGarbage;
}

bool TWindowManager::AddWindowType(const str& name, int classId) {
  return mScript && mScript->AddWindowType(name, classId);
}

bool TWindowManager::RunScript(TWindow* window, const str& name) {
  if (!mScript) return false;
  mScript->PushWindow(window);
  const bool ran = mScript->RunScript(name);
  // Popped only if it is still the current window, since the script may have changed that while it
  // ran.
  if (mScript->GetCurrentWindow() == window) mScript->PopWindow();
  return ran;
}

bool TWindowManager::RunScreenFlow(const str& name) {
  if (!mScript) return false;
  if (!TFile::Exists(TAsset::BaseName(name))) {
    jxWriteDbgOnce("screen-flow:" + name,
                   str::getFormatted("Screen flow %s cannot be found; no screen opens", jxLogExcerpt(name)));
    return false;
  }
  mScript->PushWindow(mRoot);
  // Stays LUA_TNONE if the run reports no result type, which counts as success below; a script
  // that returns nil, a table or the like opens no screen.
  int resultType = LUA_TNONE;
  const bool ran = mScript->RunScript(name, &resultType);
  if (mScript->GetCurrentWindow() == mRoot) mScript->PopWindow();
  if (!ran) return false;
  if (resultType == LUA_TFUNCTION || resultType == LUA_TNONE) return true;
  const char* what = resultType == LUA_TNIL ? "nothing" : lua_typename(mScript->GetOwnState(), resultType);
  jxWriteDbgOnce("screen-flow:" + name, str::getFormatted("Screen flow %s returns %s, not a function; no screen opens",
                                                          jxLogExcerpt(name), what));
  return false;
}

int TWindowManager::DoLuaString(TWindow* window, const str& text) {
  // Without a script the caller gets a Lua error status, not 0, which Lua uses for success.
  if (!mScript) return LUA_ERRRUN;
  mScript->PushWindow(window);
  const int status = mScript->DoLuaString(text, -1, 0);
  if (mScript->GetCurrentWindow() == window) mScript->PopWindow();
  return status;
}

bool TWindowManager::EnableStringTable(bool on) {
  if (mScript) return mScript->EnableStringTable(on);
  const bool previous = mStringTable;
  mStringTable = on;
  return previous;
}

bool TWindowManager::IsStringTableEnabled() const { return mScript ? mScript->IsStringTableEnabled() : mStringTable; }

void TWindowManager::BeginShutdown() {
  // Also called by the destructor; a second run finds the lists empty and does nothing more.
  mShutDown = true;
  while (!mModalStack.empty()) _PopModal();
  ClearDestroyedWindows();
  std::vector<TWindow*> overlays;
  // Swapped out first: each destructor takes its window off mOverlays, which would otherwise shift
  // the vector under this loop.
  overlays.swap(mOverlays);
  for (TWindow* overlay : overlays) delete overlay;
  std::vector<TMessage*> queue;
  queue.swap(mQueue);
  const size_t head = mQueueHead;
  mQueueHead = 0;
  // Starts at the old head, because the messages before it were handed over at their dispatch and
  // are no longer owned here.
  for (size_t i = head; i < queue.size(); ++i) delete queue[i];
}

// Deletes the window script and nothing else here; the modal stack and the overlays are emptied by
// BeginShutdown.
void TWindowManager::DestroyWindows() { AttachWindowScript(nullptr); }

// Both sizes are those of the root screen, and -1 while there is none.
int TWindowManager::GetScreenWidth() const { return mRoot ? mRoot->GetWindowWidth() : -1; }
int TWindowManager::GetScreenHeight() const { return mRoot ? mRoot->GetWindowHeight() : -1; }

}  // namespace CV52
