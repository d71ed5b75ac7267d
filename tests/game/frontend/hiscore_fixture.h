// The high-score screens on the sample content through the level harness,
// with the game's real high-score service pointed at a score server the
// test starts on 127.0.0.1. The server answers each action ("tables",
// "get", "submit") with the text the test set, and holds an action's
// answers while the test keeps it closed, so that a pending request stays
// pending for as many ticks as the test looks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "core/event.h"
#include "core/hiscores/jxhiscores.h"
#include "core/window/button.h"
#include "core/window/event_pump.h"
#include "core/window/text_edit.h"
#include "core/window/text_window.h"
#include "frontend/hiscore.h"
#include "frontend/hiscoresubmit.h"
#include "game/support/level_harness.h"
#include "support/http_server.h"

namespace hiscoretest {

using namespace CV52;

class TFakeScoreServer {
 public:
  TFakeScoreServer() {
    mRoutes.On("POST", "/go/hiscore", [this](const THttpCapture& request) { return Answer(request); });
    mServer = std::make_unique<TTestHttpServer>(mRoutes);
  }
  ~TFakeScoreServer() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mHeld.clear();
      mClosing = true;
    }
    mChanged.notify_all();
    mServer.reset();
  }

  bool Ok() const { return mServer->Ok(); }
  std::string Url() const { return mServer->Url("/go/hiscore"); }

  // The body answered to an action from now on.
  void Set(const std::string& action, const std::string& body) {
    std::lock_guard<std::mutex> lock(mMutex);
    mBodies[action] = body;
  }
  void Hold(const std::string& action) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHeld.insert(action);
  }
  void Open(const std::string& action) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mHeld.erase(action);
    }
    mChanged.notify_all();
  }
  // The actions asked for, in order (a held one counts once it arrived).
  std::vector<std::string> Actions() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mActions;
  }
  std::vector<THttpCapture> Requests() const { return mServer->Requests(); }

 private:
  THttpReply Answer(const THttpCapture& request) {
    const std::string action = request.Form("action");
    std::unique_lock<std::mutex> lock(mMutex);
    mActions.push_back(action);
    // Bounded: a test that forgets to open an action fails, it does not hang.
    mChanged.wait_for(lock, std::chrono::seconds(30), [&] { return mClosing || mHeld.count(action) == 0; });
    const auto body = mBodies.find(action);
    return THttpReply::Text(body == mBodies.end() ? "<hiscore/>" : body->second);
  }

  TRoutes mRoutes;
  std::unique_ptr<TTestHttpServer> mServer;
  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  std::map<std::string, std::string> mBodies;
  std::set<std::string> mHeld;
  std::vector<std::string> mActions;
  bool mClosing = false;
};

// Score rows as the server sends them: (name, score), ranked in order.
inline std::string ServerScores(const std::vector<std::pair<std::string, int>>& rows) {
  std::string xml = "<hiscore><scores>";
  int rank = 1;
  for (const auto& row : rows) {
    xml += "<score name=\"" + row.first + "\" score=\"" + std::to_string(row.second) + "\" rank=\"" +
           std::to_string(rank) + "\" guid=\"g" + std::to_string(rank + 1) + "\"/>";
    ++rank;
  }
  return xml + "</scores></hiscore>";
}

class HiscoreScreenTest : public leveltest::LevelHarness {
 protected:
  void SetUp() override {
    LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    mServer = std::make_unique<TFakeScoreServer>();
    ASSERT_TRUE(mServer->Ok());
    mServer->Set("tables", "<hiscore><tables><table table=\"t1\" name=\"Daily\"/>"
                           "<table table=\"t2\" name=\"All time\"/></tables></hiscore>");
    mServer->Set("get", ServerScores({{"zed", 900}, {"amy", 800}, {"bo", 700}}));
    mServer->Set("submit", "<hiscore><score rank=\"2\"/></hiscore>");
    Service()->GetData().mServerAddress = str(mServer->Url().c_str());
    ASSERT_NE(Service()->GetData().mEncrypt, nullptr) << "the sample content's key is not configured";
    TSettings::GetInstance()->CreateNewUser(str("ann"));
    TSettings::GetInstance()->SetCurrentUser(0);
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  }
  void TearDown() override {
    mServer.reset();
    LevelHarness::TearDown();
  }

  static TJxHiscores* Service() { return TSettings::GetInstance()->GetHiscores(); }

  // Local scores of the current table under `name` (the current profile's
  // name is put back afterwards).
  void AddLocalScore(const std::string& name, int score) {
    const str current = TSettings::GetInstance()->GetCurrentUserName();
    Service()->SetProperty(TJxHiscores::kProfileName, str(name.c_str()));
    Service()->RecordScore(score, false, str());
    Service()->SetProperty(TJxHiscores::kProfileName, current);
  }

  void OpenHiscores() {
    OpenScreen("scripts/hiscores.lua");
    ASSERT_TRUE(TickUntil([this] { return Window() != nullptr && TopModalName() == "hiscores"; }, 50));
  }
  THiscore* Window() { return TWindow::GetCast<THiscore>(FindWindow("hiscore")); }
  THiscoreSubmit* Dialog() {
    for (TModalWindow* modal : mWm->GetModalStack())
      if (auto* dialog = dynamic_cast<THiscoreSubmit*>(modal)) return dialog;
    return nullptr;
  }

  // Which of `names` show, as a string of 0 and 1.
  std::string ShownOf(const std::vector<const char*>& names) {
    std::string out;
    for (const char* name : names) out += Shown(name) ? '1' : '0';
    return out;
  }

  // Ticks until `done` holds, bounded by real time: the score server
  // answers on its own thread. A request's time-out runs on the game's
  // clock, so the ticks never run ahead of real time: on a loaded machine a
  // slow answer would otherwise be taken for a server that went silent.
  bool TickUntilAnswered(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + std::chrono::seconds(20);
    int64_t gameMs = 0;
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now > limit) return false;
      if (gameMs > std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      Tick();
      gameMs += kTickMs;
    }
    return true;
  }

  // A button press as the button posts it, handled on the next tick.
  void Press(const char* name) {
    TButton* button = TWindow::GetCast<TButton>(FindWindow(name));
    ASSERT_NE(button, nullptr) << name;
    mWm->PostWindowMessage(new TMessage(TMessage::kButtonPress, button->GetName(), button->GetParent()));
    Tick();
  }

  // Characters as the keyboard sends them, to the focused window.
  void Type(const std::string& text) {
    for (char c : text) {
      TEvent event(TEvent::kCharEvent, static_cast<unsigned char>(c));
      jxPumpEvent(event);
    }
    Tick();
  }
  void Backspaces(int n) {
    for (int i = 0; i < n; ++i) {
      TEvent event(TEvent::kCharEvent, TEvent::kBackspace);
      jxPumpEvent(event);
    }
    Tick();
  }

  // Waits until the window's requests are answered and the global table
  // shows; a failed request ends the wait at once, with the server's text.
  void AwaitGlobal() {
    ASSERT_TRUE(TickUntilAnswered([this] {
      const int32_t view = Window()->mViewState;
      return view == THiscore::kViewGlobal || view == THiscore::kViewError;
    }));
    ASSERT_EQ(Window()->mViewState, THiscore::kViewGlobal) << Window()->mErrorText.get_utf8();
  }
  // The global table shown: "view" pressed and both answers in.
  void ShowGlobal() {
    Press("view");
    AwaitGlobal();
  }

  std::unique_ptr<TFakeScoreServer> mServer;
};

}  // namespace hiscoretest
