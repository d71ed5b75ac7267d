// The launch image (its name, loading and drawing), the orientation policy,
// and the headless back end's screenshots and traces.
#include <GLES/gl.h>

#include "core/display.h"
#include "core/render/gles/glestexturedata.h"
#include "core/render/recorder/glrecorder.h"
#include "host/headlessapp.h"
#include "shell/appdelegate.h"
#include "shell/eventtrace.h"
#include "shell/glviewcontroller.h"
#include "shell/handheldplatform.h"
#include "shell/pngimage.h"
#include "shell/window.h"
#include "shell_fixture.h"

using namespace CV52;
using shelltest::ShellFixture;

namespace {

// Gives the tests below a way to replace Info.plist; the rest, such as mGame, RunShell, Content
// and Temp, comes from ShellFixture.
class Splash : public ShellFixture {
 protected:
  // Writes the plist first and names the content folder second, so the bundle is pointed at a
  // folder that already holds the new file. Call it before the query or RunShell that should see
  // the values.
  void SetPlist(const std::string& orientation, const std::string& launchImage) {
    shelltest::WriteFile(Content("Info.plist"), shelltest::InfoPlist(orientation, launchImage));
    ASSERT_TRUE(TBundle::SetMainContentDir(Content("").c_str()));
  }
};

// Compares alpha as well as colour, so a pixel with the right colour but another opacity does not
// match the opaque constants below.
struct TRgba {
  uint8_t r, g, b, a;
  bool operator==(const TRgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
// Lets a failed EXPECT_EQ print the pixel. The casts to int matter: a uint8_t goes to a stream as
// a character, not as a number.
std::ostream& operator<<(std::ostream& os, const TRgba& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

constexpr TRgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// Rows are stored top first with four bytes a pixel. On an image 1136 wide, (100, 100) is pixel
// 100 * 1136 + 100 = 113700, at byte 454800. Nothing checks the range, so x and y must lie inside
// the image; the callers assert that the PNG was read first.
TRgba At(const TRgbaImage& image, int x, int y) {
  const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return TRgba{p[0], p[1], p[2], p[3]};
}

// A portrait launch image of four coloured quarters: red top-left, green
// top-right, blue bottom-left, white bottom-right.
void WriteQuarters(const std::string& path, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The halves split at the integer middle: with a width of 400, columns 0 to 199 are left and
      // 200 to 399 are right. An odd size gives its extra column or row to the right or bottom.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const TRgba c = !bottom ? (right ? kGreen : kRed) : (right ? kWhite : kBlue);
      uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  // An ASSERT leaves only this helper, which is why it must return void; the test that called it
  // carries on.
  ASSERT_TRUE(jxWritePng(path.c_str(), width, height, pixels.data()));
}

}  // namespace

TEST_F(Splash, ImageNameForScreenAndDevice) {
  // At height 568 an empty name or Default.png gets "-568h", while Launch.png and names that
  // already carry the suffix stay as they are. The height must match exactly: 568.0000001 leaves
  // Default.png. On a tablet, orientations 1 and 2 add "-Portrait"; 3, 4 and the unknown -1 add
  // "-Landscape", placed before a "~" part if the name has one.
  const struct {
    const char* plist;
    double height;
    bool pad;
    int orientation;
    const char* name;
  } cases[] = {
      {"Default.png", 568, false, 3, "Default-568h.png"},
      {"", 568, false, 3, "Default-568h.png"},
      {"Default-568h.png", 568, false, 3, "Default-568h.png"},
      {"Default-568H@2x.png", 568, false, 3, "Default-568H@2x.png"},
      {"Launch.png", 568, false, 3, "Launch.png"},
      {"Default.png", 480, false, 3, "Default.png"},
      {"Default.png", 1024, true, 1, "Default-Portrait.png"},
      {"Default.png", 1024, true, 2, "Default-Portrait.png"},
      {"Default.png", 1024, true, 3, "Default-Landscape.png"},
      {"Default.png", 1024, true, -1, "Default-Landscape.png"},
      {"MyDefault~Default.png", 1024, true, 4, "MyDefault-Landscape~Default.png"},
      {"Default.png", 568.0000001, false, 3, "Default.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(jxSplashImageName(c.plist, c.height, c.pad, c.orientation), str(c.name))
        << c.plist << " at " << c.height << (c.pad ? " on a tablet" : "");
}

TEST_F(Splash, ImageLoadsByNameThenFallsBackToDefault) {
  // The content folder holds no launch image yet, so neither the sized name nor the fallback is
  // found and the answer is null.
  EXPECT_EQ(GetSplashFromPlist(), nullptr);
  WriteQuarters(Content("Default.png"), 32, 48);
  auto image = GetSplashFromPlist();
  ASSERT_NE(image, nullptr) << "Default-568h.png is missing: Default.png serves";
  EXPECT_EQ(image->bitmap().width, 32);
  // Both files exist from here on. The widths tell them apart: 32 is Default.png and 64 is
  // Default-568h.png. The sized one must win, which also shows that a later call picks up a file
  // added since the last one.
  WriteQuarters(Content("Default-568h.png"), 64, 114);
  image = GetSplashFromPlist();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bitmap().width, 64);
  // The image is 64 by 114 upright, so a quarter turn at scale 1 makes its height the width.
  EXPECT_FLOAT_EQ(image->withScale(1.0f, TUIImage::kLeft)->width(), 114.0f) << "turned a quarter";
  // A file that is not a PNG is reported and the fallback taken.
  shelltest::WriteFile(Content("Default-568h.png"), "not a picture");
  // The capture has to exist before the load, since the message it looks for is written during
  // that call.
  TDbgCapture log;
  image = GetSplashFromPlist();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bitmap().width, 32);
  EXPECT_TRUE(log.Contains("Default-568h.png cannot be read"));
}

TEST_F(Splash, InfoPlistOrientation) {
  const struct {
    const char* value;
    int orientation;
    bool portrait, landscape;  // infoPListOrientationMatches(1) and (3)
  } cases[] = {
      {"UIInterfaceOrientationPortrait", 1, true, false},
      {"UIInterfaceOrientationPortraitUpsideDown", 2, true, false},
      {"UIInterfaceOrientationLandscapeRight", 3, false, true},
      {"UIInterfaceOrientationLandscapeLeft", 4, false, true},
      {"UIInterfaceOrientationSideways", -1, true, true},
      {"", -1, true, true},
  };
  for (const auto& c : cases) {
    SetPlist(c.value, "");
    // Made anew for each row and after SetPlist, so the count below covers this row's queries
    // only.
    TDbgCapture log;
    EXPECT_EQ(GetOrientationFromInfoPlist(), c.orientation) << c.value;
    EXPECT_EQ(infoPListOrientationMatches(1), c.portrait) << c.value;
    EXPECT_EQ(infoPListOrientationMatches(2), c.portrait) << c.value;
    EXPECT_EQ(infoPListOrientationMatches(3), c.landscape) << c.value;
    EXPECT_EQ(infoPListOrientationMatches(4), c.landscape) << c.value;
    // Orientation 0 must be refused when the plist names a known value; for an unknown one either
    // answer passes. The call stands left of the &&, so it runs in both cases.
    EXPECT_FALSE(infoPListOrientationMatches(0) && c.orientation != -1) << c.value;
    // Six queries run per row, yet an unknown value is expected to warn five times, so the number
    // is not simply one per call. Adding or removing a query above can change it.
    EXPECT_EQ(log.Count("Your game's orientation is not properly set in your Info.plist."), c.orientation == -1 ? 5u : 0u)
        << c.value;
  }
}

TEST_F(Splash, RootControllerFollowsThePlistThenTheGamesMode) {
  mRefreshHz = 0;  // steps the frame timer's 1 ms cadence, with no display to wait for
  SetPlist("UIInterfaceOrientationLandscapeLeft", "");
  struct TAnswer {
    std::string when;
    std::vector<bool> allowed;  // orientations 1 to 4
    bool autorotate;
  };
  std::vector<TAnswer> answers;
  // Records what the root controller answers at this moment. If there is no root controller, the
  // ASSERT leaves only the lambda and no answer is stored, which the size check after the run then
  // catches.
  auto ask = [&](const std::string& when) {
    RootViewController* root = RootViewController::ofKeyWindow();
    ASSERT_NE(root, nullptr);
    TAnswer a{when, {}, root->shouldAutorotate()};
    for (int o = 1; o <= 4; ++o) a.allowed.push_back(root->shouldAutorotateToInterfaceOrientation(o));
    // The view controllers over it ask it.
    EXPECT_EQ(TGLViewController::getInstance()->shouldAutorotateToInterfaceOrientation(1), a.allowed[0]);
    // The mask is expected to be the same at each step, although the root controller's own answers
    // change with the mode.
    EXPECT_EQ(TGLViewController::getInstance()->supportedInterfaceOrientations(), 30);
    answers.push_back(a);
  };
  // Size and scale stay fixed, so the orientation is the one thing that differs between the modes
  // set below.
  auto setMode = [](int32_t orientation) {
    THandheldDisplayMode mode;
    mode.width = 960;
    mode.height = 640;
    mode.scaleMode = 1;
    mode.orientation = orientation;
    THandheldPlatform::SetDisplay(mode);
  };
  mGame.onInit = [&] { ask("at init"); };
  int frame = 0;
  mGame.onUpdate = [&](float) {
    // Frame 1 asks before any mode is set, and frames 2 to 5 set one mode each. The question
    // follows in the same update, so a new mode must count at once, not from the next frame. Later
    // frames do nothing until the script terminates the run.
    switch (++frame) {
      case 1: ask("started, no mode"); break;
      case 2: setMode(0); ask("portrait mode"); break;
      case 3: setMode(1); ask("landscape mode"); break;
      case 4: setMode(2); ask("any"); break;
      case 5: setMode(7); ask("unknown"); break;
      default: break;
    }
  };
  ASSERT_EQ(RunShell("150 terminate\n"), 0);
  // Without a mode, the plist's LandscapeLeft allows both landscape orientations, not just 4. Then
  // mode 0 allows portrait, 1 landscape, 2 all four, and the unknown 7 none. In these rows
  // autorotate is true exactly where landscape is allowed.
  const std::vector<TAnswer> expected = {
      {"at init", {false, false, true, true}, true},
      {"started, no mode", {false, false, true, true}, true},
      {"portrait mode", {true, true, false, false}, false},
      {"landscape mode", {false, false, true, true}, true},
      {"any", {true, true, true, true}, true},
      {"unknown", {false, false, false, false}, false},
  };
  // Fatal, because the loop indexes answers by the length of expected.
  ASSERT_EQ(answers.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(answers[i].allowed, expected[i].allowed) << expected[i].when;
    EXPECT_EQ(answers[i].autorotate, expected[i].autorotate) << expected[i].when;
  }
}

TEST_F(Splash, LaunchImageIsDrawnTurnedForLandscapeUntilTheGameStarts) {
  WriteQuarters(Content("Default-568h.png"), 640, 1136);
  // The game paints plain blue, so a frame of its own cannot be mistaken for the four-coloured
  // splash at a point where that is green.
  mGame.onDraw = [] {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  ASSERT_EQ(RunShell("100 screenshot " + Temp("splash.png") + "\n200 screenshot " + Temp("game.png") +
                     "\n210 terminate\n"),
            0);
  TRgbaImage splash;
  ASSERT_TRUE(jxReadPng(Temp("splash.png").c_str(), &splash));
  ASSERT_EQ(splash.width, 1136);
  ASSERT_EQ(splash.height, 640);
  // A quarter turn anticlockwise: the image's top edge runs down the left.
  EXPECT_EQ(At(splash, 100, 100), kGreen);
  // The turn takes image point (x, y) to screen point (y, 639 - x). Screen (1036, 100) therefore
  // shows image (539, 1036), in the bottom right quarter, which is white; screen (100, 540) shows
  // image (99, 100), which is red.
  EXPECT_EQ(At(splash, 1036, 100), kWhite);
  EXPECT_EQ(At(splash, 100, 540), kRed);
  EXPECT_EQ(At(splash, 1036, 540), kBlue);
  EXPECT_EQ(At(splash, 0, 0), kGreen) << "the image fills the screen";
  EXPECT_EQ(At(splash, 1135, 639), kBlue);
  TRgbaImage game;
  ASSERT_TRUE(jxReadPng(Temp("game.png").c_str(), &game));
  // This point was green in the splash, so blue here has to come from the game's clear.
  EXPECT_EQ(At(game, 100, 100), kBlue) << "the game's own frame replaced the splash";
  EXPECT_EQ(At(game, 1036, 540), kBlue);
}

// The launch image reaches GL as every texture does, through the GL
// storage's one upload function: the one image call GL receives during the
// launch is the one that function made.
TEST_F(Splash, TheLaunchImageIsUploadedThroughTheTextureStorage) {
  WriteQuarters(Content("Default-568h.png"), 640, 1136);
  TGlRecorder rec(TGlRecorder::kForward);
  // The counter is read before and after and only the difference is tested, so uploads made
  // earlier in the same process do not matter.
  const uint64_t before = TGLESTextureData::GetUploadedImageCount();
  ASSERT_EQ(RunShell("100 screenshot " + Temp("splash.png") + "\n110 terminate\n"), 0);
  EXPECT_EQ(TGLESTextureData::GetUploadedImageCount() - before, 1u);
  // Adds up the three calls that can carry image data, so an upload that went around the storage
  // would make the sum differ from the storage's own count of one.
  EXPECT_EQ(rec.Calls(EGlFunc::TexImage2D) + rec.Calls(EGlFunc::TexSubImage2D) +
                rec.Calls(EGlFunc::CompressedTexImage2D),
            1u);
  TRgbaImage splash;
  ASSERT_TRUE(jxReadPng(Temp("splash.png").c_str(), &splash));
  EXPECT_EQ(At(splash, 100, 100), kGreen);
  EXPECT_EQ(At(splash, 1036, 540), kBlue);
}

TEST_F(Splash, PortraitGamesShowTheImageUpright) {
  SetPlist("UIInterfaceOrientationPortrait", "");
  // Wider than the screen's shape: filled keeping its aspect, so the sides
  // are cut and the centre keeps its colours.
  WriteQuarters(Content("Default-568h.png"), 400, 200);
  ASSERT_EQ(RunShell("100 screenshot " + Temp("splash.png") + "\n110 terminate\n"), 0);
  TRgbaImage splash;
  ASSERT_TRUE(jxReadPng(Temp("splash.png").c_str(), &splash));
  // 400 by 200 fills 1136 by 640 at 3.2: 1280 by 640, 72 pixels cut each side.
  EXPECT_EQ(At(splash, 0, 0), kRed);
  EXPECT_EQ(At(splash, 1135, 0), kGreen);
  EXPECT_EQ(At(splash, 0, 639), kBlue);
  EXPECT_EQ(At(splash, 1135, 639), kWhite);
  // These two points lie 8 pixels either side of the screen's centre at 568. Undoing the cut and
  // the scale, (560 + 72) / 3.2 = 197.5 and (576 + 72) / 3.2 = 202.5, just left and right of the
  // image's middle at 200. An image that was off centre by more than that would fail here.
  EXPECT_EQ(At(splash, 560, 300), kRed);
  EXPECT_EQ(At(splash, 576, 300), kGreen);
}

TEST_F(Splash, SameScriptGivesTheSameTraceAndScreenshots) {
  // In this style the child process starts the test program again and runs this test from the top
  // up to its own EXPECT_EXIT, so the setup lines below run in the children too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteQuarters(Content("Default-568h.png"), 640, 1136);
  // The runs write beside the parent's files: a child process re-runs this
  // body with a folder of its own, so the parent names it in the environment.
  if (!getenv("JX_SHELL_TEST_OUT")) setenv("JX_SHELL_TEST_OUT", (mRoot + "/runs").c_str(), 1);
  const std::string out = getenv("JX_SHELL_TEST_OUT");
  // In a child the folder is already there and this mkdir fails, which is harmless: the result is
  // not looked at.
  mkdir(out.c_str(), 0700);
  // Each % stands for the run's folder and is replaced until none is left. The folder's path must
  // not contain a % itself, or that loop would never end.
  const std::string script =
      "20 screenshot %/splash.png\n"
      "300 touch down 1 200 100\n310 touch move 1 210 120\n320 touch up 1 210 120\n"
      "400 resign\n500 activate\n600 memory-warning\n700 open-url wedding://x\n"
      "800 screenshot %/frame.png\n900 terminate\n";
  for (const char* run : {"a", "b"}) {
    // Each run is a fresh process, as a real one is.
    setenv("JX_SHELL_TEST_RUN", (out + "/" + run).c_str(), 1);
    // The block runs in the child, so what it sets on mGame and mTracePath never reaches the
    // parent; only the files and the exit status do. It calls TearDown itself because std::exit
    // skips the fixture's normal end. The output survives that, as it lies in the parent's folder.
    EXPECT_EXIT(
        {
          const std::string dir = getenv("JX_SHELL_TEST_RUN");
          mkdir(dir.c_str(), 0700);
          std::string s = script;
          for (size_t i; (i = s.find('%')) != std::string::npos;) s.replace(i, 1, dir);
          mGame.onDraw = [] {
            glClearColor(0.25f, 0.5f, 0.75f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
          };
          mTracePath = dir + "/trace.txt";
          const int status = RunShell(s);
          TearDown();
          std::exit(status == 0 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
  }
  // The output folder is only set when the variable is absent, so a value left behind would send a
  // repeat of this test in the same process to the old folder.
  unsetenv("JX_SHELL_TEST_RUN");
  unsetenv("JX_SHELL_TEST_OUT");
  const std::string trace = shelltest::ReadFile(out + "/a/trace.txt");
  EXPECT_NE(trace.find("type=14"), std::string::npos) << trace;
  EXPECT_NE(trace.find("type=22 code=0 x=0 y=0 mod=0 text=wedding://x"), std::string::npos) << trace;
  // The whole text is compared, times included, so the times in a trace must not depend on how
  // fast the machine ran.
  EXPECT_EQ(trace, shelltest::ReadFile(out + "/b/trace.txt"));
  for (const char* shot : {"/splash.png", "/frame.png"}) {
    const std::string a = shelltest::ReadFile(out + "/a" + shot);
    // Checks for the PNG signature first, so two missing or empty files cannot pass as equal. The
    // explicit length takes exactly the eight signature bytes.
    EXPECT_EQ(a.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << shot;
    EXPECT_EQ(a, shelltest::ReadFile(out + "/b" + shot)) << shot;
  }
}

TEST_F(Splash, TraceLineFormat) {
  TEvent touch(TEvent::kTouchEvent);
  touch.touches = std::make_shared<TEvent::TTouchList>();
  TEvent::TTouchInfo info;
  info.touch = 2;
  info.phase = 1;
  info.x = -5;
  info.y = 7;
  info.time = 1234;
  touch.touches->Add(info);
  // The touch fields print in the order touch, phase, x, y, time, with negative positions kept as
  // they are. The first argument is divided by a million: 1500000 gives 1.500.
  EXPECT_EQ(jxFormatTraceLine(1500000, touch), str("1.500 type=14 code=0 x=0 y=0 mod=0 touch=2,1,-5,7,1234"));
  TEvent url(TEvent::kHandleOpenURLEvent);
  url.text = "a://b\nc";
  // Decimals are cut, not rounded: 66666670 is 66.66667 and prints as 66.666. The line break in
  // the text comes out as a backslash and an n, which keeps an event on one line of the trace.
  EXPECT_EQ(jxFormatTraceLine(66666670, url), str("66.666 type=21 code=0 x=0 y=0 mod=0 text=a://b\\nc"));
}
