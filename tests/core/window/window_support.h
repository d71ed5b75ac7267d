// Shared by the window tests: a fixture with a fresh window manager in the
// services context, and windows that record what reaches them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"

namespace jxtest {

using namespace CV52;

class WindowFixture : public testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    mWm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  }
  void TearDown() override {
    TEngineServices::Reset();
  }

  // A screen of w x h pushed as the root.
  TScreen* MakeScreen(int w, int h) {
    TScreen* screen = new TScreen();
    mWm->SetScreen(screen);
    screen->SetWindowSize(static_cast<unsigned>(w), static_cast<unsigned>(h));
    return screen;
  }

  TWindowManager* mWm = nullptr;
};

// Records the events and messages it gets into a shared log; takes what it
// is told to.
class TProbe : public TWindow {
 public:
  TProbe(std::vector<std::string>* log, const char* name, TRect rect) : mLog(log) {
    SetName(str(name));
    SetWindowPos(rect.left, rect.top);
    SetWindowSize(static_cast<unsigned>(rect.right - rect.left), static_cast<unsigned>(rect.bottom - rect.top));
  }
  ~TProbe() override {
    if (mDeleted) ++*mDeleted;
  }
  bool OnMouseDown(const TPoint& p) override { return Note("down", p, mTakeDown); }
  bool OnMouseUp(const TPoint& p) override { return Note("up", p, mTakeUp); }
  bool OnMouseMove(const TPoint& p) override {
    if (mRemoveSelfOnMove) SetMouseListen(false);
    return Note("move", p, mTakeMove);
  }
  bool OnMouseLeave() override {
    mLog->push_back(std::string(GetName().get_utf8()) + " leave");
    return false;
  }
  bool OnChar(const str& text) override {
    mLog->push_back(std::string(GetName().get_utf8()) + " char " + text.get_utf8());
    return false;
  }
  bool OnMessage(TMessage* message) override {
    mLog->push_back(std::string(GetName().get_utf8()) + " message " + message->GetName().get_utf8());
    return mTakeMessages;
  }

  bool Note(const char* what, const TPoint& p, bool take) {
    mLog->push_back(std::string(GetName().get_utf8()) + " " + what + " " + std::to_string(p.x) + "," +
                    std::to_string(p.y));
    return take;
  }

  std::vector<std::string>* mLog;
  bool mTakeDown = false;
  bool mTakeUp = false;
  bool mTakeMessages = false;
  bool mTakeMove = false;
  bool mRemoveSelfOnMove = false;
  int* mDeleted = nullptr;
};

// A modal window with a name and a rectangle.
inline TModalWindow* MakeModal(const char* name, TRect rect) {
  TModalWindow* modal = new TModalWindow();
  modal->SetName(str(name));
  modal->SetWindowPos(rect.left, rect.top);
  modal->SetWindowSize(static_cast<unsigned>(rect.right - rect.left), static_cast<unsigned>(rect.bottom - rect.top));
  return modal;
}

// Counts the messages alive.
class TCountedMessage : public TMessage {
 public:
  TCountedMessage(int type, const char* name, TWindow* target) : TMessage(type, str(name), target) { ++sLive; }
  ~TCountedMessage() override { --sLive; }
  static inline int sLive = 0;
};

inline TEvent MouseEvent(int type, int x, int y) {
  TEvent e(type);
  e.x = x;
  e.y = y;
  return e;
}

}  // namespace jxtest
