// A modal window: the root of one layer of the interface (a screen, a
// dialog, a pop-up). It stops event bubbling, owns the task list in which
// its windows' animations and timed work run on its own clock, keeps the
// windows that track the pointer (mouse listeners) and the children that
// hide everything below it (opaque children), forwards the focus to a
// default focus window, maps hotkeys to buttons, answers Enter and Escape
// with its default action, closes itself on a close message and opens the
// web links that messages name.
//
// Main thread only. Configuration read: none.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/classidentity.h"
#include "core/task.h"
#include "core/window/window.h"

namespace CV52 {

class TButton;

class TModalWindow : public TWindow {
 public:
  TModalWindow();
  ~TModalWindow() override;

  JX_UNMADE_CLASS_IDENTITY(TModalWindow, TWindow)

  bool OnNewParent() override;
  void PostChildrenInit(TWindowStyle& style) override;
  bool OnMessage(TMessage* message) override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnChar(const str& text) override;
  bool OnKeyDown(signed char key, unsigned modifiers) override;
  void OnSetFocus(TWindow* previous) override;
  // An empty button name removes the hotkey.
  virtual void AddHotkey(const str& key, const str& buttonName);

  // Tasks, run while the window is the top modal window.
  void AdoptTask(TTask* task);
  void DestroyTasks();
  void DoModalProcess(TTask::ETaskContext context);
  const std::shared_ptr<TClock>& GetClock() const { return mClock; }

  void SetDefaultFocus(TWindow* window);
  TWindow* GetDefaultFocus() const { return mDefaultFocus; }
  void SetOpaqueChild(TWindow* window, bool opaque);
  bool IsOpaqueChild(TWindow* window) const { return mOpaqueChildren.count(window) != 0; }

  void AddMouseListener(TWindow* window);
  void RemoveMouseListener(TWindow* window);
  bool IsMouseListener(const TWindow* window) const;
  bool HasMouseListeners() const { return !mListeners.empty(); }
  const std::vector<TWindow*>& GetMouseListeners() const { return mListeners; }
  bool GetListenersChanged() const { return mListenersChanged; }
  void SetListenersChanged(bool changed) { mListenersChanged = changed; }

  static str NormalizeKeyString(const str& text);
  // The stored button for a normalised key name, or "".
  str GetHotkey(const str& key) const;
  void PressButton(const str& buttonName);

 protected:
  // Opaque whatever its children are (the screen).
  bool mOpaqueItself = false;

 private:
  std::vector<TWindow*> mListeners;  // in registration order, each once
  bool mListenersChanged = false;
  TTaskList* mTaskList;
  TWindow* mDefaultFocus = nullptr;
  std::set<TWindow*> mOpaqueChildren;
  std::shared_ptr<TClock> mClock;
  std::map<str, str> mHotkeys;
};

// The default (flag 0x40000) and cancel (0x80000) buttons of a subtree that
// are active, depth first, children front to back; a later one replaces an
// earlier one. The walk of a child list stops at the first button after
// which both are known.
class FindDefault : public TWindowSpider {
 public:
  bool Process(TWindow* window) override;
  TButton* mDefaultButton = nullptr;
  TButton* mCancelButton = nullptr;
};

}  // namespace CV52
