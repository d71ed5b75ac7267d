// Shared by the widget tests (buttons, image and text windows): a headless
// GL surface, a scratch "assets" folder with the box font of the text tests
// and pictures the tests write, a window manager with its window script and
// a black 320 x 480 screen; helpers to run a description in a window, to
// draw, to send fingers through the touch manager and to read the Lua log.
#pragma once

#include <lua5.1/lauxlib.h>
#include <png.h>

#include <string>
#include <vector>

#include "core/asset.h"
#include "core/file/file.h"
#include "core/text/text_fixture.h"
#include "core/touch/touchmanager.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_script_fixture.h"
#include "support/image_encoders.h"

namespace jxtest {

using namespace CV52;

// RGB pixels given row by row as 0xRRGGBB.
inline std::string Picture(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> data;
  for (uint32_t p : pixels)
    data.insert(data.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
  return jxtestimg::Png(w, h, PNG_COLOR_TYPE_RGB, 8, data);
}

constexpr uint32_t kBlack = 0x000000FF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

class WidgetTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    if (HasFatalFailure()) return;
    TAssetManager::SetInstance(&mManager);
    Renderer();
    mWm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
    mScript = new TWindowScript();
    mWm->AttachWindowScript(mScript);
    mScreen = new TScreen();
    mWm->SetScreen(mScreen);
    mScreen->SetWindowSize(kScreenW, kScreenH);
    mScreen->SetClearColor(TColor(0, 0, 0, 1));
    Lua("gTestLog = {}");
  }
  void TearDown() override {
    TTouchManager::GetInstance()->InvalidateAllTouches();
    TEngineServices::Get().mWindowManager.Clear();
    TTouchManager::GetInstance()->UpdateRegisteredTouchHandlers();
    TAssetManager::SetInstance(nullptr);
    TextTest::TearDown();
  }

  // Writes a picture under "assets" and rescans.
  void AddFile(const std::string& name, const std::string& bytes) {
    jxTestWriteFile("assets/" + name, bytes);
    TFile::ScanForResources();
  }

  // Runs Lua text with `window` as the current window (the screen when
  // null); true when it ran.
  bool Run(const std::string& text, TWindow* window = nullptr) {
    return mWm->DoLuaString(window ? window : mScreen, str(text.c_str())) == 0;
  }
  // Builds the windows a list of descriptions makes in the screen.
  bool Build(const std::string& descriptions) { return Run("MakeDialog { " + descriptions + " }"); }
  void Lua(const std::string& text) { ASSERT_EQ(mScript->DoLuaString(str(text.c_str())), 0) << text; }
  std::string Eval(const std::string& expression) { return jxLuaEval(mScript, expression); }
  std::string Log() { return Eval("table.concat(gTestLog, '|')"); }

  // A dialog pushed above the screen, covering it.
  TModalWindow* PushDialog(const char* name) {
    TModalWindow* dialog = new TModalWindow();
    dialog->SetName(str(name));
    dialog->SetWindowSize(kScreenW, kScreenH);
    mWm->PushModal(dialog);
    return dialog;
  }

  void Draw() {
    mWm->InvalidateScreen();
    mWm->DrawStack();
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

  bool Touch(uintptr_t id, int phase, int x, int y) {
    TEvent::TTouchInfo info;
    info.touch = id;
    info.phase = static_cast<uint8_t>(phase);
    info.x = x;
    info.y = y;
    TEvent::TTouchList list;
    list.Add(info);
    return TTouchManager::GetInstance()->ProcessTouches(list);
  }

  TAssetManager mManager;
  TWindowManager* mWm = nullptr;
  TWindowScript* mScript = nullptr;
  TScreen* mScreen = nullptr;
};

}  // namespace jxtest
