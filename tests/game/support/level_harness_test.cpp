// The level harness on the sample content: the first screen's button asks
// for the level's screen with the settings at venue 1, level 0; a level
// opened from the harness runs its file and builds the screen's windows; a
// fixture folder laid over the content replaces a file; the recorders stamp
// sounds, Lua texts, preference writes and log lines with their tick; a
// frame written to PNG shows the first screen's pixels; and two runs give
// the same records and frames.
//
// The level window itself comes with the gameplay library: until it is
// registered, these tests enter a stand-in "GameWindow" type in the window
// script, so the screen's other windows are built around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/classidentity.h"
#include "game/support/level_harness.h"
#include "app/addons/devicehelpers.h"
#include "shell/handheldplatform.h"
#include "shell/pngimage.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

// Stands in for the level window while the screen is built.
class TLevelStandIn : public TWindow {
 public:
  JX_CLASS_IDENTITY(TLevelStandIn, TWindow)
};

// The six windows of the level's screen beside the level.
const char* const kHudWindows[] = {"pause", "gameplayboostsmenubutton", "boostCountImage", "boostCount", "boostGlow",
                            "boostArrow"};

class LevelHarnessTest : public LevelHarness {
 protected:
  void SetUp() override {
    LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    if (!mScript->GetWindowType(str("GameWindow"))) {
      ASSERT_TRUE(mScript->AddWindowType(str("GameWindow"), TLevelStandIn::ClassId()));
    }
  }

  // Starts the content and ticks until the first screen's button is there.
  void OpenFirstScreen() {
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return FindWindow("playlevel") != nullptr; }, 50)) << "the first screen opens";
  }

  bool LevelScreenUp() { return TopModalName() == "maingamewindow" && FindWindow("GameWindow") != nullptr; }

  void ExpectLevelScreen(const std::string& passScore) {
    ASSERT_TRUE(TickUntil([this] { return LevelScreenUp(); }, 50)) << "top modal: " << TopModalName() << AllLog();
    for (const char* name : kHudWindows) EXPECT_NE(FindWindow(name), nullptr) << name;
    EXPECT_EQ(Eval("levelSetting.passScore"), passScore) << "the level's file ran in the window script";
  }

  std::string AllLog() const {
    std::string out;
    for (const SLogLine& l : LogLines()) out += "\n" + std::to_string(l.tick) + ": " + l.line;
    return out;
  }
  // Every log line that reports a failure.
  std::vector<std::string> Failures() const {
    std::vector<std::string> out;
    for (const SLogLine& l : LogLines())
      for (const char* mark : {"ERROR", "error", "cannot", "missing", "failed", "not found"})
        if (l.line.find(mark) != std::string::npos) {
          out.push_back(l.line);
          break;
        }
    return out;
  }
};

TEST_F(LevelHarnessTest, TheFirstScreensButtonOpensTheSampleLevelsScreen) {
  OpenFirstScreen();
  ASSERT_FALSE(LevelScreenUp());
  const int before = mTick;
  ASSERT_TRUE(TapWindow("playlevel"));
  ExpectLevelScreen("400");
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 0);
  EXPECT_EQ(Eval("#gameObject.guestList"), "6");
  // The settings were written by the tap, not before it.
  ASSERT_FALSE(mPrefWrites.empty());
  EXPECT_GT(mPrefWrites.back().tick, before);
  EXPECT_TRUE(Failures().empty()) << Failures().front();
}

TEST_F(LevelHarnessTest, OpenLevelSetsTheSettingsAndRunsThatLevelsFile) {
  OpenFirstScreen();
  OpenLevel(1, 1);
  ExpectLevelScreen("250");
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), 1);
  EXPECT_EQ(Eval("#gameObject.guestList"), "4");
  EXPECT_EQ(Eval("useWineTable"), "0");
  EXPECT_TRUE(Failures().empty()) << Failures().front();
}

// What the window script is handed, what starts to play and what the
// preferences take are stamped with the tick they happened in; the
// harness's own Lua is not the run's.
TEST_F(LevelHarnessTest, TheRecordersStampEachRecordWithItsTick) {
  OpenFirstScreen();
  Ticks(3);
  const int tick = mTick;
  ASSERT_EQ(mWm->DoLuaString(mScreen, str("recordedProbe = 1")), 0);
  ASSERT_TRUE(RunLua("quietProbe = 1"));
  ASSERT_TRUE(RunLua("PlaySound('audio/sfx/bonus_points.caf')"));
  ASSERT_TRUE(RunLua("SetPreferenceSettingInt('waitingUpgrade', 7)"));
  jxWriteDbg("harness probe line");
  Tick();

  ASSERT_FALSE(mLuaTexts.empty());
  EXPECT_EQ(mLuaTexts.back().text, "recordedProbe = 1");
  EXPECT_EQ(mLuaTexts.back().tick, tick);
  EXPECT_FALSE(RanText("quietProbe"));

  ASSERT_FALSE(mSounds.empty());
  EXPECT_NE(mSounds.back().name.find("bonus_points"), std::string::npos) << mSounds.back().name;
  EXPECT_EQ(mSounds.back().tick, tick);

  const SPrefWrite* write = LastWrite("waitingUpgrade");
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->value, "7");
  EXPECT_EQ(write->tick, tick);
  EXPECT_EQ(write->profile, TSettings::GetInstance()->GetCurrentUser());

  bool found = false;
  for (const SLogLine& l : LogLines())
    if (l.line.find("harness probe line") != std::string::npos) {
      found = true;
      EXPECT_EQ(l.tick, tick);
    }
  EXPECT_TRUE(found);
}

// A drag through the touch events reaches a window as a press, moves and a
// release; a tap on a named window that does not exist taps nothing.
TEST_F(LevelHarnessTest, TapsAndDragsGoThroughTheTouchEvents) {
  OpenFirstScreen();
  EXPECT_FALSE(TapWindow("nosuchwindow"));
  // A press dragged off the button before it is released does not open the
  // venue map; one that moves but stays on it does (with a profile: without
  // one, the name entry comes first).
  TSettings::GetInstance()->CreateNewUser(str("Ann"));
  int x = 0, y = 0;
  ASSERT_TRUE(CentreOf("play", &x, &y));
  Drag(x, y, x, y + 200);
  Ticks(5);
  EXPECT_NE(TopModalName(), "metamap_window");
  Drag(x, y, x + 20, y + 5);
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "metamap_window"; }, 20)) << TopModalName();
}

// The first screen at device scale 2 fills 1136 x 640; the written frame
// shows the button of the sample level in the colour the image script
// draws a button's up state.
TEST_F(LevelHarnessTest, AFrameWrittenToPngShowsTheFirstScreen) {
  OpenFirstScreen();
  EXPECT_EQ(mWidth, 1136);
  EXPECT_EQ(mHeight, 640);
  const std::string folder = jxTestMakeTempDir("jxlevelframe");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/first.png";
  ASSERT_TRUE(WriteFrame(path));
  TRgbaImage image;
  ASSERT_TRUE(jxReadPng(str(path.c_str()), &image));
  ASSERT_EQ(image.width, 1136);
  ASSERT_EQ(image.height, 640);
  TRect r;
  FindWindow("playlevel")->GetWindowRect(&r);
  // A point of the button's upper half, left of its label.
  const int px = r.left + 12, py = r.top + 10;
  const uint8_t* p = image.rgba.data() + (static_cast<size_t>(py) * image.width + px) * 4;
  EXPECT_EQ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2], 0xD66E88u);
  EXPECT_EQ(Pixel(px, py), 0xD66E88u);
  jxTestRemoveTree(folder);
}

class LevelHarnessScaleOne : public LevelHarnessTest {
 protected:
  LevelHarnessScaleOne() { mOptions.deviceScale = 1.0f; }
};

// At device scale 1 the surface is half the default device; a level opened
// from the harness gets its screen there, its HUD where the screen puts it.
TEST_F(LevelHarnessScaleOne, TheLevelsScreenOpensOnTheSmallerDevice) {
  EXPECT_EQ(mWidth, 568);
  EXPECT_EQ(mHeight, 320);
  ASSERT_TRUE(StartContent());
  Ticks(3);
  OpenLevel(1, 0);
  ExpectLevelScreen("400");
  TRect r;
  FindWindow("pause")->GetWindowRect(&r);
  EXPECT_EQ(r.right, mWidth - 10) << "the top right corner";
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, 64);
  EXPECT_TRUE(Failures().empty()) << Failures().front();
}

// A fixture folder laid over the content replaces the content's file.
class LevelHarnessOverlay : public LevelHarnessTest {
 protected:
  LevelHarnessOverlay() : mOverlay(jxTestMakeTempDir("jxleveloverlay")) {
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua",
                    jxTestReadFile((leveltest::QuickLevelsDir() / "scripts/game1.1.lua").string()) +
                        "\nlevelSetting.passScore = 123\n");
    // Level 2 without its basicSetting.
    std::string second = jxTestReadFile((leveltest::QuickLevelsDir() / "scripts/game1.2.lua").string());
    const size_t from = second.find("basicSetting = {");
    second.erase(from, second.find("}\n", from) + 2 - from);
    jxTestWriteFile(mOverlay + "/scripts/game1.2.lua", second);
    mOptions.overlay = mOverlay;
  }
  ~LevelHarnessOverlay() override { jxTestRemoveTree(mOverlay); }
  std::string mOverlay;
};

TEST_F(LevelHarnessOverlay, AFixtureFolderReplacesAContentFile) {
  OpenFirstScreen();
  ASSERT_TRUE(TapWindow("playlevel"));
  ExpectLevelScreen("123");
}

// A global the file of an earlier level set and the next one leaves out is
// not read as the next level's.
TEST_F(LevelHarnessOverlay, TheLevelsScreenForgetsTheGlobalsOfTheLevelBefore) {
  OpenFirstScreen();
  OpenLevel(1, 0);
  ExpectLevelScreen("123");
  EXPECT_EQ(Eval("basicSetting.waitressSpeed1"), "320");
  OpenLevel(1, 1);
  ASSERT_TRUE(TickUntil([this] { return Eval("levelSetting.passScore") == "250"; }, 50));
  EXPECT_EQ(Eval("basicSetting"), "nil");
}

// The device profiles: the surface's size, the tablet answer, the scale of a
// design unit and the padding around the design area, each as the game's
// start and its screens read them.
TEST(LevelHarnessProfiles, EachProfileGivesItsSizeScaleAndPadding) {
  struct SCase {
    bool ipad, padded;
    float scale;
    int width, height;
    bool isIpad;
    float deviceScale;
    int padX, padY;
  };
  const SCase cases[] = {
      {false, false, 2.0f, 1136, 640, false, 1.0f, 0, 0},
      {false, false, 1.0f, 568, 320, false, 0.5f, 0, 0},
      {false, true, 2.0f, 1136, 640, false, 1.0f, 88, 0},
      {false, true, 1.0f, 568, 320, false, 0.5f, 44, 0},
      {true, false, 1.0f, 1024, 768, true, 1024.0f / 960.0f, 0, 42},
      {true, false, 2.0f, 2048, 1536, true, 2048.0f / 960.0f, 0, 85},
  };
  for (const SCase& c : cases) {
    struct SRun : LevelHarness {
      explicit SRun(const SCase& c) {
        mOptions.ipad = c.ipad;
        mOptions.padded = c.padded;
        mOptions.deviceScale = c.scale;
      }
      void TestBody() override {}
      void Up() { SetUp(); }
      void Down() { TearDown(); }
      int Width() const { return mWidth; }
      int Height() const { return mHeight; }
    } run(c);
    SCOPED_TRACE(testing::Message() << "ipad " << c.ipad << " padded " << c.padded << " scale " << c.scale);
    run.Up();
    if (!testing::Test::HasFatalFailure()) {
      EXPECT_EQ(run.Width(), c.width);
      EXPECT_EQ(run.Height(), c.height);
      EXPECT_EQ(DeviceIsIpad(), c.isIpad);
      EXPECT_FLOAT_EQ(THandheldPlatform::GetDeviceScale(), c.deviceScale);
      EXPECT_EQ(THandheldPlatform::GetDevicePaddingX(), c.padX);
      EXPECT_EQ(THandheldPlatform::GetDevicePaddingY(), c.padY);
    }
    run.Down();
  }
}

// One seed, one script of taps: the same records and the same last frame.
TEST(LevelHarnessRuns, TwoRunsWithOneSeedRecordTheSameAndDrawTheSame) {
  struct SRun : LevelHarnessTest {
    void TestBody() override {}
    std::vector<std::string> Play() {
      SetUp();
      std::vector<std::string> out;
      if (HasFatalFailure()) return out;
      // The first screen stores the first launch's date: one date for both.
      mClock->SetWallSeconds(1767225600);
      OpenFirstScreen();
      TapWindow("playlevel");
      Ticks(30);
      RunLua("PlaySound('audio/sfx/seat_guest.caf')");
      Ticks(5);
      for (const SSound& s : mSounds) out.push_back("sound " + std::to_string(s.tick) + " " + s.name);
      for (const SLuaText& t : mLuaTexts) out.push_back("lua " + std::to_string(t.tick) + " " + t.text);
      for (const SPrefWrite& w : mPrefWrites) out.push_back("pref " + std::to_string(w.tick) + " " + w.key + "=" + w.value);
      out.push_back("top " + TopModalName());
      Draw();
      const std::vector<uint8_t> frame = ReadFrame();
      out.push_back(std::string(frame.begin(), frame.end()));
      TearDown();
      return out;
    }
  };
  std::vector<std::string> runs[2];
  for (auto& run : runs) {
    SRun harness;
    run = harness.Play();
    ASSERT_FALSE(run.empty());
  }
  EXPECT_EQ(runs[0].size(), runs[1].size());
  EXPECT_TRUE(runs[0] == runs[1]);
  EXPECT_EQ(runs[0][runs[0].size() - 2], "top maingamewindow");
}

}  // namespace
