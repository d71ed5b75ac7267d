// The window-system tests' fixture: a window manager with its window script
// and a black 320 x 480 screen, a window type "ColorBox" (a window filled
// with the colour of its style) for the test screens, the tests' Lua log
// `gTestLog`, and helpers that run Lua in a window, build windows, pump
// frames, draw, tap, touch and read Lua values.
//
// It stands in one of two worlds, its template argument:
//   TAssembledWindowWorld  the engine as a game runs it: the services
//                          assembled by the bootstrapper over a sandboxed
//                          content folder holding the screen fixtures
//                          (tests/fixtures/screens), so the platform makes
//                          the window script and attaches it; the manual
//                          clock; the begin and end of ignored input
//                          recorded. The window-script tests and a game's
//                          tests stand here (`WindowScriptFixture`).
//   TDrawnWindowWorld      a headless GL surface and the box font of the
//                          text tests, read back pixel by pixel, with a
//                          window manager and script made by hand and an
//                          asset manager (`WidgetTest`).
#pragma once

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/asset.h"
#include "core/bootstrapper.h"
#include "core/file/file.h"
#include "core/platform.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/text/text_fixture.h"
#include "core/touch/touchmanager.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "support/app_sandbox.h"
#include "support/image_encoders.h"
#include "support/input_events.h"
#include "support/scratch.h"
#include "support/source_tree.h"
#include "support/pixel_colours.h"
#include "support/test_platform_services.h"

namespace jxtest {

using namespace CV52;

inline std::filesystem::path jxScreenFixtureDir() { return jxTestFixtureDir("screens"); }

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

// RGB pixels given row by row as 0xRRGGBB.
inline std::string Picture(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> data;
  for (uint32_t p : pixels)
    data.insert(data.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
  return jxtestimg::Png(w, h, PNG_COLOR_TYPE_RGB, 8, data);
}

// Pixels as GlTest::Pixel answers them.

// The engine assembled over a sandboxed content folder; the window manager
// and its script are the platform's.
class TAssembledWindowWorld : public testing::Test {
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
  }
  void TearDown() override {
    mBoot.DestroyServices();
    mServices.reset();
    mSandbox.reset();
    mClock.reset();
  }

  TWindowManager* StartWindowSystem() { return TWindowManager::GetInstance(); }
  void StopWindowSystem() {}

  // Steps the clock; delayed work of the platform (the end of ignored
  // input) comes due.
  void AdvanceMs(int ms) {
    mClock->AdvanceMs(ms);
    TRunLoop::Main().RunUntilIdle();
  }

  std::optional<TManualTimeScope> mClock;
  std::optional<TTestPlatformServices> mServices;
  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
  std::vector<std::string> mInput;
};

// A headless GL surface with the box font; the window manager, its script
// and an asset manager made by hand, touches and the buttons' lock cleared.
class TDrawnWindowWorld : public TextTest {
 protected:
  TWindowManager* StartWindowSystem() {
    TAssetManager::SetInstance(&mManager);
    Renderer();
    TWindowManager* wm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
    wm->AttachWindowScript(new TWindowScript());
    return wm;
  }
  void StopWindowSystem() {
    TTouchManager::GetInstance()->InvalidateAllTouches();
    TEngineServices::Get().mWindowManager.Clear();
    TTouchManager::GetInstance()->UpdateRegisteredTouchHandlers();
    TAssetManager::SetInstance(nullptr);
  }

  // Writes a picture under "assets" and rescans.
  void AddFile(const std::string& name, const std::string& bytes) {
    jxTestWriteFile("assets/" + name, bytes);
    TFile::ScanForResources();
  }

  TAssetManager mManager;
};

template <class World>
class WindowSystemTest : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    if (this->HasFatalFailure()) return;
    mWm = this->StartWindowSystem();
    ASSERT_NE(mWm, nullptr);
    mScript = mWm->GetScript();
    ASSERT_NE(mScript, nullptr);
    mScreen = new TScreen();
    mWm->SetScreen(mScreen);
    mScreen->SetWindowSize(320, 480);
    mScreen->SetClearColor(TColor(0, 0, 0, 1));
    ASSERT_TRUE(mWm->AddWindowType(str("ColorBox"), TColorBox::ClassId()));
    ASSERT_TRUE(jxLuaRunMain(mScript, "gTestLog = {}"));
  }
  void TearDown() override {
    // Only what SetUp made: a fatal failure may have stopped it early.
    if (mWm) this->StopWindowSystem();
    World::TearDown();
  }

  // Runs Lua text through the script's host with `window` as the current
  // window (the screen when null); true when it ran.
  bool Run(const std::string& text, TWindow* window = nullptr) {
    return mWm->DoLuaString(window ? window : mScreen, str(text.c_str())) == 0;
  }
  // Builds the windows a list of descriptions makes in the screen.
  bool Build(const std::string& descriptions) { return Run("MakeDialog { " + descriptions + " }"); }
  // Runs Lua text through the script's host; a failure fails the test.
  void Lua(const std::string& text) { ASSERT_EQ(mScript->DoLuaString(str(text.c_str())), 0) << text; }
  // Starts `body` as the screen flow.
  void StartFlow(const std::string& body) {
    ASSERT_EQ(mScript->DoLuaString(str(("return function() " + body + " end").c_str())), 0);
  }
  std::string Eval(const std::string& expression) { return jxLuaEval(mScript, expression); }
  std::string Log() { return Eval("table.concat(gTestLog, '|')"); }

  // A dialog pushed above the screen, covering it.
  TModalWindow* PushDialog(const char* name) {
    TModalWindow* dialog = new TModalWindow();
    dialog->SetName(str(name));
    dialog->SetWindowSize(320, 480);
    mWm->PushModal(dialog);
    return dialog;
  }

  // One frame: the platform's tasks (the script among them) and messages.
  void Frame() { mWm->Update(0.016f); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Draw() {
    mWm->InvalidateScreen();
    mWm->DrawStack();
  }

  // A mouse press and release at one point, through the window manager.
  void Tap(int x, int y) {
    jxTestSendMouse(mWm, TEvent::kMouseDownEvent, x, y);
    jxTestSendMouse(mWm, TEvent::kMouseUpEvent, x, y);
  }
  // One finger in one phase, through the touch manager.
  bool Touch(uintptr_t id, int phase, int x, int y) { return jxTestSendTouch(id, phase, x, y); }

  TWindowManager* mWm = nullptr;
  TWindowScript* mScript = nullptr;
  TScreen* mScreen = nullptr;
};

using WindowScriptFixture = WindowSystemTest<TAssembledWindowWorld>;
using WidgetTest = WindowSystemTest<TDrawnWindowWorld>;

}  // namespace jxtest
