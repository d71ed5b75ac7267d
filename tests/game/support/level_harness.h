// The level harness: the engine as the game runs it, headless, on the
// project's sample content (content/) with the tests' quick levels laid over
// its levels (unless a test asks for the levels as shipped) and a fixture
// folder laid over that when a test gives one, at device scale 1 or 2 with a fixed seed. A test
// starts the content's screen flow, steps the manual clock in 20 ms ticks
// (each runs the host's run loop and the frame: the window manager's update,
// which runs the tasks of the top modal window and the screen flow, and a
// draw when asked for), taps and drags through the engine's touch events at
// points or at the centre of a named window, and reads what the run did:
// the sounds started, the Lua texts handed to the window script, the
// preference writes and the log lines, each stamped with its tick.
//
// Opening a screen as a front-end button does is OpenScreen(script): the
// window script run as a new modal (DoModal) inside the screen flow. Opening
// a level is OpenLevel(venue, level): the venue and the level (counted from
// 0) set in the settings, then the level's screen
// ("scripts/maingamewindow.lua", which runs the level's file and builds the
// modal "maingamewindow").
//
// What the host says of the device a test sets for its own run, put back
// afterwards: whether another program plays audio (SetOtherAudioPlaying) and
// whether the user lets the game's notifications show alerts
// (SetPushNotificationsEnabled).
//
// Records of the level itself (the game mode per tick, the effect scripts
// started with their position, the score pop-ups, the notifications) come
// with the level window: a test adds them through mTickHooks (run after
// every tick with its number) and the level's own recording points.
//
// The GL surface is the host's headless EGL pbuffer at the device's
// landscape pixel size; WriteFrame draws the window stack and writes it to a
// PNG file.
//
// Two device profiles: the phone (the default, 1136 x 640 at scale 2) and
// the tablet (mOptions.ipad: model "iPad", 1024 x 768 points, so 2048 x 1536
// at scale 2 and 1024 x 768 at scale 1), for which DeviceIsIpad answers
// true and the display scales take the tablet's branch (a design unit is
// 1024 / 960 of a point). The tablet profile has a display object, so its
// device padding is real (0 across, 42 points down); the phone has one only
// with mOptions.padded (88 points across at scale 2, 44 at scale 1).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gameluaglobals.h"
#include "app/gameplayboosts/gameplayboostsmenu.h"
#include "app/settings.h"
#include "core/assembly.h"
#include "core/bootstrapper.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/event.h"
#include "core/file/file.h"
#include "core/lua/binding.h"
#include "core/lua/script.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "base/random.h"
#include "core/render/glapi.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/window/event_pump.h"
#include "core/window/modal_window.h"
#include "core/window/text_window.h"
#include "core/window/screen.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "frontend/chooseplayer.h"
#include "frontend/choosewedding.h"
#include "frontend/comicwindow.h"
#include "frontend/credits.h"
#include "frontend/entername.h"
#include "frontend/hiscore.h"
#include "frontend/invitationphoto.h"
#include "frontend/invitationwindow.h"
#include "frontend/mainmenu.h"
#include "frontend/metamap.h"
#include "frontend/musicmanager.h"
#include "frontend/musicmenu.h"
#include "frontend/options.h"
#include "frontend/outrowindow.h"
#include "frontend/pausemenu.h"
#include "frontend/screenfade.h"
#include "frontend/slidingbriselwindow.h"
#include "frontend/upgradedialog.h"
#include "gameplay/gamelevel.h"
#include "gameplay/selectiondialog.h"
#include "host/audiosession.h"
#include "host/headless_gl.h"
#include "host/hostapp.h"
#include "host/notify.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "mobile/profiles/profilesmodule.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/glview.h"
#include "shell/handheldplatform.h"
#include "shell/iphonedisplay.h"
#include "shell/pngimage.h"
#include "support/app_sandbox.h"
#include "support/scratch.h"
#include "support/source_tree.h"
#include "support/test_platform_services.h"
#include "support/window_system_fixture.h"

namespace leveltest {

using namespace CV52;

// The project's sample content.
inline std::filesystem::path SampleContentDir() { return jxTestSampleContentDir(); }

// The tests' own quick levels 1.1 to 1.5 (tests/fixtures/levels-quick): the
// sample's floors and guests with short waits and low goals, so that a
// scripted run wins a level within a few minutes of game time. The shipped
// levels are tuned for a person and take far longer; a test that plays
// them asks for them (SLevelHarnessOptions::quickLevels).
inline std::filesystem::path QuickLevelsDir() { return jxTestFixtureDir("levels-quick"); }

// Copies every file below `from` to the same place below `to`, replacing
// what is there. Every test that plays copies the whole sample content, so
// the bytes go file to file in the kernel: read through a stream a
// character at a time, in unoptimised test code under AddressSanitizer, the
// copy took a quarter of a level test's time.
inline void CopyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::create_directories(to, error);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
    const std::filesystem::path target = to / entry.path().lexically_relative(from);
    if (entry.is_directory()) {
      mkdir(target.c_str(), 0700);
      continue;
    }
    if (!entry.is_regular_file()) continue;
    std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << target << ": " << error.message();
  }
}

struct SLevelHarnessOptions {
  // The quick levels (QuickLevelsDir) laid over the sample content's
  // levels; false plays the levels as the sample ships them.
  bool quickLevels = true;
  // A folder whose files are laid over the sample content's "assets"
  // (replacing files of the same name, the quick levels' too); empty for
  // none.
  std::string overlay;
  // 2 is the default device (1136 x 640), which the sample content's
  // screens are laid out for, a design unit a pixel; 1 halves it
  // (568 x 320, half a pixel a design unit).
  float deviceScale = 2.0f;
  unsigned seed = 1234;
  // Draw the window stack on every tick, as the device does, instead of
  // only for WriteFrame.
  bool drawEveryTick = false;
  // Close the planner's opening talk bubble of each level in the tick that
  // shows it, as a first tap would, so play starts when loading ends; false
  // leaves it to the test.
  bool closeTalkBubble = true;
  // The tablet profile in place of the phone.
  bool ipad = false;
  // A display object on the phone too, so that its device padding is not 0.
  bool padded = false;
  // Files of the sample content (paths under "assets/") left out, so a test
  // sees content that lacks them.
  std::vector<std::string> omit;
  // Files laid into the user folder ("user:", by their names there) before
  // the game's start reads its stores, so a test sees the stores a start
  // finds on a device.
  std::map<std::string, std::string> userFiles;
};

class LevelHarness : public ::testing::Test {
 public:
  static constexpr int kTickMs = 20;

  struct SSound {
    int tick;
    std::string name;
  };
  struct SLuaText {
    int tick;
    std::string text;
  };
  struct SPrefWrite {
    int tick;
    std::string key;
    std::string value;  // as stored: a number's text without its zero byte, a binary's bytes
    int32_t profile;
  };
  struct SLogLine {
    int tick;
    std::string line;
  };

 protected:
  // Tests that need other options set them before SetUp (in their
  // constructor).
  SLevelHarnessOptions mOptions;

  void SetUp() override {
    mSandbox.emplace("jxlevel", TAppSandbox::InfoPlist("org.test.level", "Level Test", "1.0"), "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    CopyTree(SampleContentDir(), mSandbox->Content(""));
    if (mOptions.quickLevels) CopyTree(QuickLevelsDir(), mSandbox->Content("assets"));
    if (!mOptions.overlay.empty()) CopyTree(mOptions.overlay, mSandbox->Content("assets"));
    for (const std::string& file : mOptions.omit) std::filesystem::remove(mSandbox->Content("assets/" + file));
    mClock.emplace(1000);
    // The platform's milliseconds count from their first reading, which the
    // set-up above may have taken on the real clock: count them from the
    // manual clock instead, so every run of a level sees the same times.
    jxRestartMsSinceStart();
    // The device profile's scale: the sandbox unsets it again at the end.
    setenv("JX_DEVICE_SCALE", mOptions.deviceScale >= 2.0f ? "2" : "1", 1);
    if (mOptions.ipad) {
      setenv("JX_DEVICE_WIDTH", "768", 1);
      setenv("JX_DEVICE_HEIGHT", "1024", 1);
      setenv("JX_DEVICE_MODEL", "iPad", 1);
    }
    const auto device = TIPhoneDisplay::GetDeviceDimensions(true);
    mWidth = static_cast<int>(device.first);
    mHeight = static_cast<int>(device.second);
    ASSERT_GT(mWidth, 0);
    // The GL surface and the platform's seam come after the sandbox's reset
    // of the services context.
    mServices.emplace();
    TGlStateCache::DestroyCurrent();
    mSurface = std::make_unique<THeadlessGL>();
    ASSERT_TRUE(mSurface->Create(mWidth, mHeight)) << "no headless OpenGL ES 1.1 context";
    ASSERT_TRUE(mSurface->MakeCurrent());
    mServices->glProc = [this](const char* name) { return mSurface ? mSurface->GetProcAddress(name) : nullptr; };
    jxResolveGlExtensions();
    jxCVInit();
    // The front end as the game's executable joins it: its window types in
    // the catalogue before the window script is made, and the music links.
    TMainMenu::RegisterWindowType();
    TMetaMap::RegisterWindowType();
    TChooseWedding::RegisterWindowType();
    TUpgradeDialog::RegisterWindowType();
    TComicWindow::RegisterWindowType();
    TCredits::RegisterWindowType();
    TSelectionDialog::RegisterWindowType();
    TInvitationWindow::RegisterWindowType();
    TInvitationPhoto::RegisterWindowType();
    TSlidingBriselWindow::RegisterWindowType();
    TChoosePlayer::RegisterWindowType();
    TEnterName::RegisterWindowType();
    TOptions::RegisterWindowType();
    TPauseMenu::RegisterWindowType();
    TMusicMenu::RegisterWindowType();
    TScreenFade::RegisterWindowType();
    THiscore::RegisterWindowType();
    // The game's own window behind the boost menu, as its start enters it.
    jxTypeCatalogue().AddWindowType(str("GameplayBoostsMenu"), TGameplayBoostsMenu::ClassId());
    TMusicManager::LinkToShell();
    mBoot.AssembleServices();
    ASSERT_NE(TPlatform::GetInstance(), nullptr);
    TEngineServices::Get().GetSharedRandom()->Seed(mOptions.seed);
    // The screens draw from the C library's generator (the main menu's
    // sparkles, Lua's math.random) before any level seeds it.
    std::srand(mOptions.seed);
    // A level seeds its generators again from the wall clock, which the
    // manual clock starts at the real time, unless the configuration names
    // a seed: name the harness's, so that two runs draw the same numbers.
    TConfig::Set(str("gameplayseed"), str(std::to_string(mOptions.seed).c_str()));
    // The game's display scales, as its start sets them up: the
    // fixed-display technique over a 960 x 640 design area, so a design unit
    // is one pixel at scale 2 (half of one at scale 1). Without it every
    // design position would be scaled by the screen scale alone and the
    // level would stand partly off the screen. The harness makes no display
    // object, so the device padding stays 0: the area starts at the left.
    mSavedDisplay = SSavedDisplay::Take();
    TConfig::Set(str(TPlatform::kGameDisplayTechnique), str("iPhone5"));
    const uint32_t screenScale = mOptions.deviceScale >= 2.0f ? 2 : 1;
    TIPhoneDisplay::SetFixedDisplay(static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight), 960, 640, 1280,
                                    640, screenScale);
    for (const auto& [name, bytes] : mOptions.userFiles) {
      const TFileLocation where = TFile::TranslateLocation(str(("user:" + name).c_str()), false);
      ASSERT_EQ(where.mKind, TFileLocation::kPath) << name;
      jxTestWriteFile(where.mPath.get_utf8(), bytes);
    }
    // The game's settings and their Lua globals, as at the game's start.
    ASSERT_NE(TProfilesModule::Create(), nullptr);
    ASSERT_NE(TSettings::CreateSettings(), nullptr);
    // What the game does first: lay its area onto the whole device, landscape,
    // so the window system and the renderer count in the same pixels.
    THandheldPlatform::TDisplayMode mode;
    mode.width = static_cast<uint32_t>(mWidth);
    mode.height = static_cast<uint32_t>(mHeight);
    mode.windowed = true;
    mode.scaleMode = THandheldDisplayMode::kScaleFillDevice;
    mode.orientation = THandheldDisplayMode::kLandscape;
    // The display object that gives the padding: lent to the context
    // before the display mode is set, so that the mode lands on it.
    if (mOptions.ipad || mOptions.padded) {
      mGlView.emplace();
      mGlView->awakeFromNib();
      mDisplay = std::make_unique<TIPhoneDisplay>();
      TEngineServices::Get().mDisplay.Lend(mDisplay.get());
    }
    THandheldPlatform::SetDisplay(mode);
    mWm = TWindowManager::GetInstance();
    ASSERT_NE(mWm, nullptr);
    mScript = mWm->GetScript();
    ASSERT_NE(mScript, nullptr);
    // The level-end dialog's type, as the game's start enters it: a level
    // that ends opens it.
    TOutroWindow::RegisterWindowType();
    ASSERT_TRUE(mScript->AddWindowType(str(TOutroWindow::kWindowTypeName), TOutroWindow::ClassId()));
    // The game's own Lua globals and numbers, as the game's start registers
    // them: the screens' scripts call and read them (the pause menu's way
    // back to the main menu closes the screens over it with PopTopModal; a
    // screen put in place of another sizes itself by the device's numbers).
    // So are the utilities the game's start offers the scripts (the
    // high scores' page about them asks GetSetting for the privacy page).
    RegisterGameLuaGlobals();
    UIUtilities::RegisterUtilities();
    SetGameLuaNumbers();
    mScreen = new TScreen();
    mWm->SetScreen(mScreen);
    mScreen->SetWindowSize(static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight));
    mScreen->SetClearColor(TColor(0, 0, 0, 1));
    TRenderer* r = TRenderer::GetInstance();
    r->SetOption(str("initcache"), str("1"));
    r->SetOption(str("width"), str(std::to_string(mWidth).c_str()));
    r->SetOption(str("height"), str(std::to_string(mHeight).c_str()));
    r->SetViewport(TRect(0, 0, mWidth, mHeight));
    r->PushClippingRectangle(TURect(0, 0, static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight)));
    Record();
  }

  void TearDown() override {
    StopRecording();
    if (mSavedOtherAudio) TAudioSession::SetOtherAudioPlaying(*mSavedOtherAudio);
    if (mSavedPushTypes) THostPushClient::Shared().SetEnabledRemoteNotificationTypes(*mSavedPushTypes);
    mWm = nullptr;
    TSettings::DeleteSettings();
    TProfilesModule::Destroy();
    TConfig::Set(str(TPlatform::kGameDisplayTechnique), str(""));
    mSavedDisplay.Restore();
    if (mDisplay) TEngineServices::Get().mDisplay.Forget(mDisplay.get());
    mDisplay.reset();
    mGlView.reset();
    mBoot.DestroyServices();
    TRenderer::ShutDown();
    TGlStateCache::DestroyCurrent();
    mSurface.reset();
    mServices.reset();
    mClock.reset();
    mSandbox.reset();
  }

  // Runs the content's screen flow as the game's enter routine does; its
  // first screen opens on the next ticks.
  bool StartContent() { return mWm->RunScreenFlow(str("scripts/mainloop.lua")); }

  // Opens the screen that the window script `script` (a content path such
  // as "scripts/outro.lua") builds, as a new modal.
  void OpenScreen(const std::string& script) {
    // Text run while the screen flow waits becomes a command of the flow, so
    // the screen opens inside the flow as a front-end button's would.
    RunLua("DoModal(" + std::string(jxLuaQuote(str(script.c_str())).get_utf8()) + ")");
  }

  // Opens level `level` (counted from 0) of `venue` as the front end does.
  void OpenLevel(int venue, int level) {
    TSettings::GetInstance()->SetCurrentVenue(venue);
    TSettings::GetInstance()->SetCurrentLevel(level);
    OpenScreen("scripts/maingamewindow.lua");
  }

  // The host's answers about the device, for this test only.
  void SetOtherAudioPlaying(bool playing) {
    if (!mSavedOtherAudio) mSavedOtherAudio = TAudioSession::GetOtherAudioIsPlaying() != 0;
    TAudioSession::SetOtherAudioPlaying(playing);
  }
  void SetPushNotificationsEnabled(bool enabled) {
    THostPushClient& push = THostPushClient::Shared();
    if (!mSavedPushTypes) mSavedPushTypes = push.GetEnabledRemoteNotificationTypes();
    const uint32_t alert = THostPushClient::kTypeAlert;
    push.SetEnabledRemoteNotificationTypes(enabled ? (push.GetEnabledRemoteNotificationTypes() | alert)
                                                   : (push.GetEnabledRemoteNotificationTypes() & ~alert));
  }

  // Runs Lua text in the window script, not recorded as the run's.
  bool RunLua(const std::string& text) {
    mQuiet = true;
    const bool ran = mWm->DoLuaString(mScreen, str(text.c_str())) == 0;
    mQuiet = false;
    return ran;
  }
  std::string Eval(const std::string& expression) {
    mQuiet = true;
    const std::string value = jxtest::jxLuaEval(mScript, expression);
    mQuiet = false;
    return value;
  }

  // One tick: 20 ms on the clock, the run loop's due work, the frame.
  void Tick() {
    StampLog();
    mClock->AdvanceMs(kTickMs);
    ++mTick;
    TRunLoop::Main().RunUntilIdle();
    jxPumpUpdate(kTickMs / 1000.0f);
    if (mOptions.closeTalkBubble) CloseNewTalkBubble();
    if (mOptions.drawEveryTick) Draw();
    StampLog();
    for (const auto& hook : mTickHooks) hook(mTick);
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // Ticks until `done` holds (checked before each tick); false when it
  // still does not after `maxTicks`.
  bool TickUntil(const std::function<bool()>& done, int maxTicks) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

  // One finger through the engine's touch events, as the shell hands them
  // to the game's event routine. Positions in device pixels.
  void Touch(int phase, int x, int y) {
    TEvent event(TEvent::kTouchEvent);
    event.touches = std::make_shared<TEvent::TTouchList>();
    TEvent::TTouchInfo info;
    info.touch = 1;
    info.phase = static_cast<uint8_t>(phase);
    info.x = x;
    info.y = y;
    info.time = static_cast<uint32_t>(jxGetMsSinceStart());
    event.touches->Add(info);
    jxPumpEvent(event);
  }
  // Down, a tick, up, a tick.
  void Tap(int x, int y) {
    Touch(TEvent::TTouchInfo::kBegan, x, y);
    Tick();
    Touch(TEvent::TTouchInfo::kEnded, x, y);
    Tick();
  }
  // Down at `from`, `steps` moves a tick apart to `to`, up there.
  void Drag(int fromX, int fromY, int toX, int toY, int steps = 5) {
    Touch(TEvent::TTouchInfo::kBegan, fromX, fromY);
    Tick();
    for (int i = 1; i <= steps; ++i) {
      Touch(TEvent::TTouchInfo::kMoved, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
      Tick();
    }
    Touch(TEvent::TTouchInfo::kEnded, toX, toY);
    Tick();
  }

  // The window of that name below the top modal window (any depth), else
  // below the screen; null when there is none.
  TWindow* FindWindow(const std::string& name) const {
    if (TModalWindow* top = mWm->GetTopModalWindow())
      if (TWindow* w = top->GetChildWindow(str(name.c_str()), -1)) return w;
    return mScreen->GetChildWindow(str(name.c_str()), -1);
  }
  // Whether the named window is shown and takes touches.
  bool Shown(const std::string& name) const {
    const TWindow* w = FindWindow(name);
    return w && w->IsVisible() && w->IsEnabled();
  }
  // The named text window's text; "<none>" when there is no such window.
  std::string TextOf(const std::string& name) const {
    TText* text = TWindow::GetCast<TText>(FindWindow(name));
    return text ? std::string(text->GetText().get_utf8()) : std::string("<none>");
  }
  // The centre of the named window's rectangle on the screen.
  bool CentreOf(const std::string& name, int* x, int* y) const {
    const TWindow* w = FindWindow(name);
    if (!w) return false;
    TRect r;
    w->GetWindowRect(&r);
    *x = (r.left + r.right) / 2;
    *y = (r.top + r.bottom) / 2;
    return true;
  }
  // Taps the centre of the named window; false (no tap) when there is none.
  bool TapWindow(const std::string& name) {
    int x = 0, y = 0;
    if (!CentreOf(name, &x, &y)) return false;
    Tap(x, y);
    return true;
  }
  bool DragWindowTo(const std::string& name, int toX, int toY, int steps = 5) {
    int x = 0, y = 0;
    if (!CentreOf(name, &x, &y)) return false;
    Drag(x, y, toX, toY, steps);
    return true;
  }
  std::string TopModalName() const {
    TModalWindow* top = mWm->GetTopModalWindow();
    return top ? top->GetName().get_utf8() : std::string();
  }

  // Draws the window stack over a black screen.
  void Draw() {
    glClearColor(0, 0, 0, 1);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    mWm->InvalidateScreen();
    mWm->DrawStack();
  }
  // The frame as RGBA bytes, top row first.
  std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> rgba;
    ReadFrameInto(&rgba);
    return rgba;
  }
  // As ReadFrame, into a buffer the caller keeps from frame to frame: a frame
  // is some 3 MB, which AddressSanitizer maps, clears and unmaps again at
  // each allocation, and a played level reads one every few ticks.
  void ReadFrameInto(std::vector<uint8_t>* rgba) {
    const size_t size = static_cast<size_t>(mWidth) * mHeight * 4;
    mReadBack.resize(size);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, mReadBack.data());
    rgba->resize(size);
    const size_t row = static_cast<size_t>(mWidth) * 4;
    for (int y = 0; y < mHeight; ++y)
      std::copy_n(mReadBack.data() + static_cast<size_t>(mHeight - 1 - y) * row, row, rgba->data() + y * row);
  }
  // Draws the current frame and writes it to `path` as PNG.
  bool WriteFrame(const std::string& path) {
    Draw();
    const std::vector<uint8_t> frame = ReadFrame();
    return jxWritePng(str(path.c_str()), mWidth, mHeight, frame.data());
  }
  // The pixel (x, y) of the last drawn frame as 0xRRGGBB.
  uint32_t Pixel(int x, int y) {
    uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, mHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }

  // What the run did. Recording starts with SetUp.
  std::vector<SSound> mSounds;
  std::vector<SLuaText> mLuaTexts;
  std::vector<SPrefWrite> mPrefWrites;
  std::vector<SLogLine> LogLines() const {
    std::vector<SLogLine> out;
    if (!mLog) return out;
    const std::vector<std::string> lines = mLog->Lines();
    for (size_t i = 0; i < lines.size(); ++i) out.push_back({i < mLogTicks.size() ? mLogTicks[i] : mTick, lines[i]});
    return out;
  }
  bool Logged(const std::string& fragment) const { return mLog && mLog->Contains(fragment); }
  size_t LoggedCount(const std::string& fragment) const { return mLog ? mLog->Count(fragment) : 0; }
  bool RanText(const std::string& fragment) const {
    for (const SLuaText& t : mLuaTexts)
      if (t.text.find(fragment) != std::string::npos) return true;
    return false;
  }
  const SPrefWrite* LastWrite(const std::string& key) const {
    for (auto it = mPrefWrites.rbegin(); it != mPrefWrites.rend(); ++it)
      if (it->key == key) return &*it;
    return nullptr;
  }

  // Run after every tick with its number: the level's per-tick records
  // (its game mode, the effects it started) hook in here.
  std::vector<std::function<void(int tick)>> mTickHooks;

  int mTick = 0;
  int mWidth = 0, mHeight = 0;
  // The display's process-wide scales as they were before the harness fixed
  // its display, put back after the test.
  struct SSavedDisplay {
    float deviceScale = 1.0f, drawScale = 1.0f, scaleFactor = 1.0f, gameWidth = 960.0f, gameHeight = 640.0f;
    uint32_t dimensions[2] = {0, 0};
    static SSavedDisplay Take() {
      SSavedDisplay d;
      d.deviceScale = TIPhoneDisplay::mDeviceScale;
      d.drawScale = TIPhoneDisplay::mDrawScale;
      d.scaleFactor = TIPhoneDisplay::mScaleFactor;
      d.gameWidth = TIPhoneDisplay::mGameWidth;
      d.gameHeight = TIPhoneDisplay::mGameHeight;
      d.dimensions[0] = TIPhoneDisplay::mDeviceDimensions[0];
      d.dimensions[1] = TIPhoneDisplay::mDeviceDimensions[1];
      return d;
    }
    void Restore() const {
      TIPhoneDisplay::mDeviceScale = deviceScale;
      TIPhoneDisplay::mDrawScale = drawScale;
      TIPhoneDisplay::mScaleFactor = scaleFactor;
      TIPhoneDisplay::mGameWidth = gameWidth;
      TIPhoneDisplay::mGameHeight = gameHeight;
      TIPhoneDisplay::mDeviceDimensions[0] = dimensions[0];
      TIPhoneDisplay::mDeviceDimensions[1] = dimensions[1];
    }
  };
  SSavedDisplay mSavedDisplay;
  TWindowManager* mWm = nullptr;
  TWindowScript* mScript = nullptr;
  TScreen* mScreen = nullptr;
  std::optional<TManualTimeScope> mClock;

 private:
  void Record() {
    mLog.emplace();
    mScript->SetTextObserver([this](const str& text) {
      if (!mQuiet) mLuaTexts.push_back({mTick, text.get_utf8()});
    });
    if (TSoundManager* sound = TSoundManager::GetInstance())
      sound->SetStartObserver([this](const std::shared_ptr<TSoundInstance>& instance) {
        const std::shared_ptr<TSound> s = instance ? instance->GetSound() : nullptr;
        mSounds.push_back({mTick, s ? s->GetFile().get_utf8() : std::string()});
      });
    if (auto* prefs = dynamic_cast<TPrefs*>(TProfilesModule::GetInstance()->GetPrefs()))
      prefs->SetWriteObserver([this](const str& key, const std::string& value, int32_t profile) {
        std::string shown = value;
        if (!shown.empty() && shown.back() == '\0') shown.pop_back();
        mPrefWrites.push_back({mTick, key.get_utf8(), shown, profile});
      });
  }
  // The talk bubble of a level not seen before, once.
  void CloseNewTalkBubble() {
    TGameLevel* level = TWindow::GetCast<TGameLevel>(FindWindow(TGameLevel::kWindowTypeName));
    if (!level || !level->mTalkBubbleShown) return;
    const std::shared_ptr<const bool> token = level->GetLivenessToken();
    if (mBubbleClosedFor.lock() == token) return;
    mBubbleClosedFor = token;
    level->CloseBriselTalkBubble();
  }
  // Lines written since the last stamp belong to the current tick.
  void StampLog() {
    if (mLog) mLogTicks.resize(mLog->Size(), mTick);
  }
  void StopRecording() {
    if (mScript) mScript->SetTextObserver(nullptr);
    if (TSoundManager* sound = TSoundManager::GetInstance()) sound->SetStartObserver(nullptr);
    if (TProfilesModule* profiles = TProfilesModule::GetInstance())
      if (auto* prefs = dynamic_cast<TPrefs*>(profiles->GetPrefs())) prefs->SetWriteObserver(nullptr);
    mLog.reset();
  }

  std::optional<TAppSandbox> mSandbox;
  std::optional<TTestPlatformServices> mServices;
  std::unique_ptr<THeadlessGL> mSurface;
  // The frame as GL reads it back, rows from the bottom (ReadFrameInto).
  std::vector<uint8_t> mReadBack;
  std::optional<TGLView> mGlView;
  std::unique_ptr<TIPhoneDisplay> mDisplay;
  TBootstrapper mBoot;
  std::optional<TDbgCapture> mLog;
  std::vector<int> mLogTicks;
  bool mQuiet = false;
  std::weak_ptr<const bool> mBubbleClosedFor;
  std::optional<bool> mSavedOtherAudio;
  std::optional<uint32_t> mSavedPushTypes;
};

}  // namespace leveltest
