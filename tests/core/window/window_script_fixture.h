// The window-script tests' world: the engine's services assembled against a
// content folder holding the screen fixtures (tests/fixtures/screens), so
// the platform makes the window script and attaches it; a 320 x 480 screen;
// the manual clock; the begin and end of ignored input recorded; a window
// type "ColorBox" (a window filled with the colour of its style) for the
// test screens; and helpers that pump frames, tap, and read Lua values.
#pragma once

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "core/debug.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "core/render/renderer.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "support/app_sandbox.h"
#include "support/scratch.h"
#include "support/test_platform_services.h"

namespace jxtest {

using namespace CV52;

inline std::filesystem::path jxScreenFixtureDir() {
  if (const char* dir = std::getenv("JX_TEST_DATA"))
    return std::filesystem::path(dir).parent_path() / "fixtures" / "screens";
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "screens";
}

// A window filled with the colour of its style's "color" (0..1 components).
class TColorBox : public TWindow {
 public:
  static int ClassId() {
    static const int sId = TWindow::RegisterClass<TColorBox>("TColorBox");
    return sId;
  }
  const char* GetTypeName() const override { return "TColorBox"; }
  bool IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
  bool _IsKindOf(int id) const override { return id == ClassId() || TWindow::_IsKindOf(id); }
  void Init(TWindowStyle& style) override {
    TWindow::Init(style);
    mColor = style.GetColor(str("color"), TColor(1, 0, 1, 1));
  }
  void Draw() override {
    TRenderer* renderer = TRenderer::Peek();
    if (!renderer) return;
    // The viewport is the window's own rectangle while it draws.
    renderer->FillRect(TURect(0, 0, GetWindowWidth() - 1, GetWindowHeight() - 1), mColor, nullptr);
  }
  TColor mColor;
};

// Evaluates `expression` on the script's main state and answers it in
// Lua's string conversion ("nil" for nil, "error: ..." when it fails).
inline std::string jxLuaEval(TWindowScript* script, const std::string& expression) {
  lua_State* L = script->GetOwnState();
  const int height = lua_gettop(L);
  const std::string source = "return tostring(" + expression + ")";
  std::string out;
  if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
    out = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  else
    out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "nil";
  lua_settop(L, height);
  return out;
}

// Runs `source` on the script's main state (not through the host); true
// when it ran.
inline bool jxLuaRunMain(TWindowScript* script, const std::string& source) {
  lua_State* L = script->GetOwnState();
  const int height = lua_gettop(L);
  const bool ok = luaL_loadstring(L, source.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
  if (!ok) ADD_FAILURE() << "Lua: " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  lua_settop(L, height);
  return ok;
}

class WindowScriptFixture : public testing::Test {
 protected:
  void SetUp() override {
    mClock.emplace(1000);
    // The sandbox resets the services context: the recording seam comes after.
    mSandbox.emplace("jxwinscript", TAppSandbox::InfoPlist("org.test.winscript", "Script Test", "1.0"),
                     "<settings><gamename>scripttest</gamename><encryptionkey>s3cr3t-k3y</encryptionkey></settings>");
    ASSERT_TRUE(mSandbox->Ok());
    mServices.emplace();
    mServices->ignoreInteraction = [this](bool ignoring) { mInput.push_back(ignoring ? "off" : "on"); };
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::absolute(jxScreenFixtureDir())))
      std::filesystem::copy_file(entry.path(), mSandbox->Content("assets/" + entry.path().filename().string()));
    jxCVInit();
    mBoot.AssembleServices();
    mWm = TWindowManager::GetInstance();
    ASSERT_NE(mWm, nullptr);
    mScript = mWm->GetScript();
    ASSERT_NE(mScript, nullptr);
    mScreen = new TScreen();
    mWm->SetScreen(mScreen);
    mScreen->SetWindowSize(320, 480);
    ASSERT_TRUE(mWm->AddWindowType(str("ColorBox"), TColorBox::ClassId()));
    // The log of the tests' scripts.
    jxLuaRunMain(mScript, "gTestLog = {}");
  }

  void TearDown() override {
    mBoot.DestroyServices();
    mServices.reset();
    mSandbox.reset();
    mClock.reset();
  }

  // One frame: the platform's tasks (the script among them) and messages.
  void Frame() { mWm->Update(0.016f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void AdvanceMs(int ms) {
    mClock->AdvanceMs(ms);
    // Delayed work of the platform (the end of ignored input) comes due.
    TRunLoop::Main().RunUntilIdle();
  }

  void Tap(int x, int y) {
    TEvent down(TEvent::kMouseDownEvent);
    down.x = x;
    down.y = y;
    mWm->HandleEvent(&down);
    TEvent up(TEvent::kMouseUpEvent);
    up.x = x;
    up.y = y;
    mWm->HandleEvent(&up);
  }

  // Starts `body` as the screen flow.
  void StartFlow(const std::string& body) {
    ASSERT_EQ(mScript->DoLuaString(str(("return function() " + body + " end").c_str())), 0);
  }

  std::string Eval(const std::string& expression) { return jxLuaEval(mScript, expression); }
  std::string Log() { return Eval("table.concat(gTestLog, '|')"); }

  std::optional<TManualTimeScope> mClock;
  std::optional<TTestPlatformServices> mServices;
  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  TWindowManager* mWm = nullptr;
  TWindowScript* mScript = nullptr;
  TScreen* mScreen = nullptr;
  std::vector<std::string> mInput;
};

}  // namespace jxtest
