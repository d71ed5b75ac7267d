/*
 * Keeps the state of one window layer and turns input into actions on it. A key goes through
 * OnKeyDown to the hotkey map and on to a button, while Enter and Escape in OnChar search the
 * subtree afresh with FindDefault. OnMessage handles close requests and link names and leaves
 * other messages to its caller. Tasks adopted here advance only when DoModalProcess is called. The
 * listener list, the opaque set and the default focus hold plain pointers that this code does not
 * delete through them.
 */
#include "core/window/modal_window.h"

#include <algorithm>
#include <cstring>

#include "base/debug.h"
#include "core/services.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/window_manager.h"

namespace CV52 {

TModalWindow::TModalWindow() : mTaskList(new TTaskList()), mClock(TClock::Create()) {
  SetConstructionFlags(kModal);
}

TModalWindow::~TModalWindow() {
  // The manager can already be gone when a window is destroyed, so the closing notice is posted
  // only if there is one.
  if (TWindowManager* wm = TWindowManager::GetInstance())
    wm->PostWindowMessage(new TMessage(TMessage::kModalClosed, GetID(), nullptr));
  // The window animations of the children end with the task list; the
  // children go while the listener and opaque sets they leave still exist.
  delete mTaskList;
  // Cleared before the children go: a child's destructor that still calls AdoptTask, DestroyTasks
  // or DoModalProcess then meets a null list and not a deleted one.
  mTaskList = nullptr;
  DeleteChildren();
}

bool TModalWindow::OnNewParent() {
  // The constructor only creates the clock; it is started here, once the window has been given a
  // parent.
  mClock->Start();
  return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style) {
  FitToChildren();
  TWindow::PostChildrenInit(style);
}

// Takes ownership in both cases. Without a list the task is deleted at once, so a caller must not
// count on the pointer after this call.
void TModalWindow::AdoptTask(TTask* task) {
  if (mTaskList)
    mTaskList->AdoptTask(task);
  else
    delete task;
}

void TModalWindow::DestroyTasks() {
  if (mTaskList) mTaskList->DestroyAll();
}

void TModalWindow::DoModalProcess(TTask::ETaskContext context) {
  if (mTaskList) mTaskList->DoAll(context);
}

void TModalWindow::SetDefaultFocus(TWindow* window) {
  mDefaultFocus = window;
  TWindowManager* wm = TWindowManager::GetInstance();
  // The focus moves at once only if this window itself holds it. A child that has the focus keeps
  // it, and the new default takes effect at the next OnSetFocus or OnMouseDown.
  if (window && wm && wm->GetFocus() == this) wm->SetFocus(window);
}

// The kOpaque flag is derived from the set, never toggled directly. With two opaque children,
// removing one leaves the flag up and removing the second clears it, unless mOpaqueItself holds
// it. Adding the same child twice counts once, so one removal undoes both.
void TModalWindow::SetOpaqueChild(TWindow* window, bool opaque) {
  if (opaque)
    mOpaqueChildren.insert(window);
  else
    mOpaqueChildren.erase(window);
  const uint32_t flags = GetFlags();
  // A window opaque in itself (the screen) stays so without opaque children.
  const bool wanted = !mOpaqueChildren.empty() || mOpaqueItself;
  const uint32_t next = wanted ? (flags | kOpaque) : (flags & ~static_cast<uint32_t>(kOpaque));
  // SetFlags is called only for a real change, so repeated calls with the same state cost no flag
  // update.
  if (next != flags) SetFlags(next);
}

void TModalWindow::AddMouseListener(TWindow* window) {
  if (!window || IsMouseListener(window)) return;
  mListeners.push_back(window);
}

void TModalWindow::RemoveMouseListener(TWindow* window) {
  const auto at = std::find(mListeners.begin(), mListeners.end(), window);
  if (at == mListeners.end()) return;
  // Erasing moves the later listeners down one place and invalidates iterators. The flag stays up
  // until SetListenersChanged(false), so code walking the list can notice the removal.
  mListenersChanged = true;
  mListeners.erase(at);
}

bool TModalWindow::IsMouseListener(const TWindow* window) const {
  return std::find(mListeners.begin(), mListeners.end(), window) != mListeners.end();
}

// Brings the spellings of a key to one form, so that map lookups can compare plain strings.
// "Alt-Shift-x" and "shift-alt-X" both become "shift-alt-X", and "control-" becomes "ctrl-". Text
// starting with "@" keeps only that prefix, and its modifiers are not parsed; a lone "@" is
// treated as an ordinary key. Applying it to its own result changes nothing for such names, so
// callers may pass either form.
str TModalWindow::NormalizeKeyString(const str& text) {
  str lower = text;
  lower.downcase();
  str prefix;
  str key;
  if (lower.length_u() > 1 && lower.find(str("@"), str::kAnchored, 0) == 0) {
    prefix = str("@");
    key = lower.substr(1);
  } else {
    int end = 0;
    // Looks for the last occurrence of a modifier word and pushes end past it. For
    // "shift-control-a", "shift-" gives 6 and "control-" gives 14, so the key is what starts at
    // 14: "a". The order in which the modifiers were written has no effect.
    const auto note = [&](const char* word) {
      const str w(word);
      int at = -1;
      for (int from = 0;;) {
        const int hit = lower.find(w, str::kNoFlags, from);
        if (hit < 0) break;
        at = hit;
        from = hit + 1;
      }
      if (at >= 0) end = std::max(end, at + w.length_u());
      return at >= 0;
    };
    const bool shift = note("shift-");
    const bool ctrl = note("ctrl-");
    const bool control = note("control-");
    const bool alt = note("alt-");
    if (shift) prefix += "shift-";
    if (ctrl || control) prefix += "ctrl-";
    if (alt) prefix += "alt-";
    key = lower.substr(end);
  }
  // One-letter keys are stored in upper case, while longer names such as "f1" stay in lower case.
  if (key.length_u() == 1) {
    const int c = key.get_utf8()[0];
    if (c >= 'a' && c <= 'z') key = str(c - 'a' + 'A');
  }
  return prefix + key;
}

void TModalWindow::AddHotkey(const str& key, const str& buttonName) {
  // Normalised on the way in, as GetHotkey and OnKeyDown do on the way out. Registering the same
  // key in another spelling therefore replaces the earlier button.
  const str normal = NormalizeKeyString(key);
  if (buttonName.empty())
    mHotkeys.erase(normal);
  else
    mHotkeys[normal] = buttonName;
}

str TModalWindow::GetHotkey(const str& key) const {
  const auto at = mHotkeys.find(NormalizeKeyString(key));
  return at == mHotkeys.end() ? str() : at->second;
}

void TModalWindow::PressButton(const str& buttonName) {
  if (TButton* button = TWindow::GetCast<TButton>(GetChildWindow(buttonName, -1))) {
    button->Press();
    return;
  }
  // A name that yields no button is only logged. The caller is not told, so OnKeyDown still counts
  // the key as handled.
  jxWriteDbg(str::getFormatted("ERROR: Hot key button not found. Button:'%s'", jxLogExcerpt(buttonName)));
}

bool FindDefault::Process(TWindow* window) {
  if (TButton* button = TWindow::GetCast<TButton>(window)) {
    if (button->IsActive()) {
      if (button->GetFlags() & TWindow::kDefaultButton) mDefaultButton = button;
      if (button->GetFlags() & TWindow::kCancelButton) mCancelButton = button;
    }
    if (mDefaultButton && mCancelButton) return false;
  }
  // The result of this nested walk is not used: when it stops early, the list above still goes on
  // to its next window.
  window->ForEachChild(this, false);
  return true;
}

bool TModalWindow::OnKeyDown(signed char key, unsigned modifiers) {
  str name;
  if (modifiers & TEvent::kShiftModifier) name += "shift-";
  if (modifiers & TEvent::kControlModifier) name += "ctrl-";
  if (modifiers & TEvent::kAltModifier) name += "alt-";
  const str keyName = TEvent::GetKeyName(key);
  auto at = mHotkeys.find(NormalizeKeyString(name + keyName));
  // The exact combination wins; the "@" entry is the fallback that matches whatever modifiers are
  // held. With only "@s" registered, Ctrl and a key named S first miss "ctrl-S" and then find
  // "@S".
  if (at == mHotkeys.end()) at = mHotkeys.find(NormalizeKeyString(str("@") + keyName));
  if (at == mHotkeys.end()) return false;
  // Copied out of the map, because pressing the button may run code that changes the hotkeys and
  // invalidates the iterator.
  const str button = at->second;
  PressButton(button);
  jxSetIgnoreNextChar(true);
  return true;
}

bool TModalWindow::OnChar(const str& text) {
  if (text.empty()) return false;
  const str enter(static_cast<int>(TEvent::kEnter));
  const str escape(static_cast<int>(TEvent::kEscape));
  const str first = text.substr(0, 1);
  if (first != enter && first != escape) return false;
  // Searched again for each key, so buttons that have since been added, removed or deactivated are
  // taken as they are now.
  FindDefault find;
  ForEachChild(&find, false);
  // A DoCommand that returns false does not end the matter: the key goes on to the default action
  // below, as it does when there is no such button.
  if (first == enter && find.mDefaultButton && find.mDefaultButton->DoCommand()) return true;
  if (first == escape && find.mCancelButton && find.mCancelButton->DoCommand()) return true;
  TWindowManager* wm = TWindowManager::GetInstance();
  // The default action starts at the focused window, or here when nothing has the focus. Either
  // way the key is reported as handled.
  TWindow* from = wm && wm->GetFocus() ? wm->GetFocus() : this;
  from->SendWindowMessage(new TMessage(TMessage::kDefaultAction, str(), nullptr));
  return true;
}

bool TModalWindow::OnMessage(TMessage* message) {
  if (!message) return false;
  if (message->GetType() == TMessage::kCloseWindow) {
    // A close message must name the modal window to pop; without a name it is left unhandled.
    if (message->GetName().empty()) return false;
    if (TWindowManager* wm = TWindowManager::GetInstance()) wm->PopModal(message->GetName());
    return true;
  }
  const str& name = message->GetName();
  // Compared in place: every message a screen gets passes here, and a
  // pattern made as a str would cost an allocation each time.
  if (name.bytes() >= 5 && std::memcmp(name.get_utf8(), "http=", 5) == 0) {
    const str url = name.substr(5);
    if (!url.empty())
      TEngineServices::Get().OpenBrowser(url);
    return true;
  }
  return false;
}

bool TModalWindow::OnMouseDown(const TPoint& point) {
  (void)point;
  TWindowManager* wm = TWindowManager::GetInstance();
  // A click that reaches this window while the focus is elsewhere is used up by returning the
  // focus to the default window. If the focus is already there, the click is left unhandled.
  if (mDefaultFocus && wm && wm->GetFocus() != mDefaultFocus) {
    wm->SetFocus(mDefaultFocus);
    return true;
  }
  return false;
}

void TModalWindow::OnSetFocus(TWindow* previous) {
  (void)previous;
  // The comparison with this stops the window from handing the focus to itself over and over.
  if (mDefaultFocus && mDefaultFocus != this)
    if (TWindowManager* wm = TWindowManager::GetInstance()) wm->SetFocus(mDefaultFocus);
}

}  // namespace CV52
