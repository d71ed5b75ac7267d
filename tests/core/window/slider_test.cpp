// The slider: orientation and thickness from its style, the value and the
// messages it sends its parent for drags, releases and page presses, the
// rail segments it builds, and (on Mesa) the rail and thumb it draws and a
// drag moving the thumb's picture. Input goes through the window manager as
// engine mouse events.
#include "core/window/slider.h"

#include <gtest/gtest.h>
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/asset.h"
#include "base/debug.h"
#include "core/display.h"
#include "core/render/recorder/glrecorder.h"
#include "core/window/window_script.h"
#include "core/window/window_style.h"
#include "support/gl_test_support.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"
#include "window_support.h"

namespace jxtest {
namespace {

// A texture of a size that draws nothing; an optional window into a larger
// storage.
class TSizedTexture : public TNullTexture {
 public:
  TSizedTexture(uint32_t w, uint32_t h) : mW(w), mH(h) {}
  uint32_t GetWidth() override { return mW; }
  uint32_t GetHeight() override { return mH; }
  bool GetUV(float* uv, bool* rotated) override {
    if (!mWindowed) return false;
    for (int i = 0; i < 4; ++i) uv[i] = mWindow[i];
    if (rotated) *rotated = false;
    return true;
  }
  uint32_t mW, mH;
  bool mWindowed = false;
  float mWindow[4] = {0, 0, 1, 1};
};

// The parent of the slider: records every message as "type:name" and takes
// it.
class TMessageLog : public TWindow {
 public:
  bool OnMessage(TMessage* message) override {
    mLog.push_back(std::to_string(message->GetType()) + ":" + message->GetName().get_utf8());
    return true;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(mLog);
    return out;
  }
  std::vector<std::string> mLog;
};

using Log = std::vector<std::string>;

// Makes the slider the way the window script does: flags, adoption, Init,
// PostChildrenInit, from a Lua table.
class TStyleBuilder {
 public:
  TStyleBuilder() : mLua(luaL_newstate()) { luaL_openlibs(mLua); }
  ~TStyleBuilder() { lua_close(mLua); }

  TSlider* Make(TWindow* parent, const std::string& style) {
    TSlider* slider = new TSlider();
    slider->SetFlags(slider->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
    if (parent) parent->AdoptChild(slider, true);
    Init(slider, style, true);
    return slider;
  }
  void Init(TSlider* slider, const std::string& style, bool post) {
    EXPECT_EQ(luaL_dostring(mLua, ("return " + style).c_str()), 0) << lua_tostring(mLua, -1);
    TLuaTable table(mLua);
    TWindowStyle s(&table);
    slider->Init(s);
    if (post) slider->PostChildrenInit(s);
    lua_settop(mLua, 0);
  }

  lua_State* mLua;
};

class SliderTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    TAssetManager::SetInstance(&mAssets);
    // Rails 10, 12 and 8 wide; caps 6 and 4 long; a 16 x 10 thumb.
    Add("top", 10, 6);
    Add("mid", 12, 2);
    Add("bot", 8, 4);
    Add("thumb", 16, 10);
    Add("roll", 16, 10);
    MakeScreen(320, 480);
    mDialog = MakeModal("dialog", TRect(0, 0, 320, 480));
    mWm->PushModal(mDialog);
    mParent = new TMessageLog();
    mParent->SetWindowSize(320, 480);
    mDialog->AdoptChild(mParent, false);
  }
  void TearDown() override {
    TAssetManager::SetInstance(nullptr);
    WindowFixture::TearDown();
  }
  std::shared_ptr<TSizedTexture> Add(const char* name, uint32_t w, uint32_t h) {
    auto t = std::make_shared<TSizedTexture>(w, h);
    // The manager holds its assets weakly.
    mKept.push_back(t);
    mAssets.AddAsset(str(name), t, false);
    return t;
  }
  void Send(int type, int x, int y) {
    TEvent e = MouseEvent(type, x, y);
    mWm->HandleEvent(&e);
  }

  TAssetManager mAssets;
  std::vector<std::shared_ptr<TTexture>> mKept;
  TModalWindow* mDialog = nullptr;
  TMessageLog* mParent = nullptr;
  TStyleBuilder mBuild;
};

const char kRails[] = "railtop = 'top', railmid = 'mid', railbot = 'bot', sliderimage = 'thumb', "
                      "sliderrollimage = 'roll'";

TEST_F(SliderTest, OrientationThicknessAndThumbPlaceFromTheStyle) {
  const struct {
    std::string style;
    bool horizontal;
    TRect rect;   // the slider's rectangle after Init
    TRect thumb;  // the thumb's
  } kCases[] = {
      // Equal sides without "hslider": vertical, as thick as the thumb.
      {"x = 10, y = 20, w = 100, h = 100", false, TRect(10, 20, 26, 120), TRect(0, 0, 16, 10)},
      // "hslider" = false wins over the wider shape.
      {"w = 200, h = 20, hslider = false, value = 0.5", false, TRect(0, 0, 16, 20), TRect(0, 5, 16, 15)},
      // Wider than high: horizontal; scale 2 makes the thumb 32 x 20 and the
      // rails 24 thick; the offset adds to the thumb's extent.
      {"w = 200, h = 20, scale = 2, yoffset = -3, value = 1", true, TRect(0, 0, 200, 24),
       TRect(168, -3, 200, 17)},
      // "hslider" present with any value decides; a string reads false.
      {"w = 20, h = 200, hslider = true", true, TRect(0, 0, 20, 12), TRect(0, 0, 16, 10)},
      {"w = 200, h = 20, hslider = 'yes'", false, TRect(0, 0, 16, 20), TRect(0, 0, 16, 10)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    TDbgCapture log;
    TSlider* slider = mBuild.Make(mParent, "{" + c.style + ", " + kRails + "}");
    EXPECT_EQ(slider->IsHorizontal(), c.horizontal);
    const TRect r = slider->GetLocalRect();
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
    ASSERT_NE(slider->GetThumb(), nullptr);
    EXPECT_EQ(slider->GetThumb()->GetParent(), slider);
    const TRect t = slider->GetThumb()->GetLocalRect();
    EXPECT_EQ(t.left, c.thumb.left);
    EXPECT_EQ(t.top, c.thumb.top);
    EXPECT_EQ(t.right, c.thumb.right);
    EXPECT_EQ(t.bottom, c.thumb.bottom);
    EXPECT_EQ(slider->GetChildCount(), 1);
    // Values set by the style are silent.
    EXPECT_TRUE(mParent->Take().empty());
    mParent->OrphanChild(slider);
    delete slider;
  }
}

TEST_F(SliderTest, StyleValueIsClampedAndSilentAndASecondInitChangesOnlyTheWindowsPlace) {
  TSlider* slider = mBuild.Make(mParent, std::string("{name = 'vol', w = 20, h = 200, value = 1.5, ") + kRails + "}");
  EXPECT_EQ(slider->GetValue(), 1.0f);
  EXPECT_EQ(slider->GetThumb()->GetLocalRect().top, 190);
  EXPECT_TRUE(mParent->Take().empty());
  mBuild.Init(slider, "{name = 'other', x = 5, w = 20, h = 200, value = 0, scale = 3, hslider = true}", false);
  EXPECT_EQ(slider->GetValue(), 1.0f);
  EXPECT_FALSE(slider->IsHorizontal());
  EXPECT_EQ(slider->GetThumb()->GetWindowWidth(), 16);
  EXPECT_EQ(slider->GetChildCount(), 1);
  EXPECT_EQ(slider->GetLocalRect().left, 5);
  EXPECT_STREQ(slider->GetName().get_utf8(), "other");

  // Values out of range and NaN stay within 0..1; every call that is not
  // silent sends a message, also when the value did not change.
  const struct {
    float in, out;
  } kValues[] = {{-2.0f, 0.0f}, {0.25f, 0.25f}, {0.25f, 0.25f}, {7.0f, 1.0f}, {std::nanf(""), 0.0f}};
  for (const auto& v : kValues) {
    slider->SetValue(v.in, false);
    EXPECT_EQ(slider->GetValue(), v.out) << v.in;
  }
  EXPECT_EQ(mParent->Take(), Log(5, "9:other"));
  slider->SetValue(0.5f, true);
  EXPECT_TRUE(mParent->Take().empty());
}

TEST_F(SliderTest, DraggingTheThumbSendsAValueOnEveryMoveAndTheReleaseOnce) {
  // Vertical, at (100, 50), 200 long: the thumb has 190 pixels to travel.
  TSlider* slider =
      mBuild.Make(mParent, std::string("{name = 's', x = 100, y = 50, w = 20, h = 200, ") + kRails + "}");
  TImage* thumb = slider->GetThumb();
  // A press on the thumb sends nothing until the pointer moves.
  Send(TEvent::kMouseDownEvent, 105, 54);
  EXPECT_TRUE(slider->IsDragging());
  EXPECT_TRUE(mDialog->IsMouseListener(slider));
  EXPECT_TRUE(mParent->Take().empty());
  const struct {
    int y;
    float value;
    int thumbTop;
  } kMoves[] = {
      {54 + 95, 0.5f, 95},   // half way
      {54 + 95, 0.5f, 95},   // the same place again: still a message
      {600, 1.0f, 190},      // far below: held at the end
      {0, 0.0f, 0},          // far above
      {54 + 19, 0.1f, 19},
  };
  for (const auto& m : kMoves) {
    Send(TEvent::kMouseMoveEvent, 300, m.y);  // off the slider sideways: the drag goes on
    EXPECT_FLOAT_EQ(slider->GetValue(), m.value) << m.y;
    EXPECT_EQ(thumb->GetLocalRect().top, m.thumbTop) << m.y;
    EXPECT_EQ(thumb->GetTexture(), TTexture::Get(str("roll"))) << "dragging shows the rollover";
  }
  EXPECT_EQ(mParent->Take(), Log(5, "9:s"));
  // Released outside the slider: no more listening, the normal texture.
  Send(TEvent::kMouseUpEvent, 300, 60);
  EXPECT_FALSE(slider->IsDragging());
  EXPECT_FALSE(mDialog->IsMouseListener(slider));
  EXPECT_EQ(thumb->GetTexture(), TTexture::Get(str("thumb")));
  EXPECT_EQ(mParent->Take(), Log{"10:s"});

  // Released over the thumb: the rollover stays.
  Send(TEvent::kMouseDownEvent, 105, 50 + 19 + 2);
  Send(TEvent::kMouseMoveEvent, 105, 50 + 19 + 2);
  Send(TEvent::kMouseUpEvent, 105, 50 + 19 + 2);
  EXPECT_EQ(thumb->GetTexture(), TTexture::Get(str("roll")));
  EXPECT_TRUE(mDialog->IsMouseListener(slider));
  EXPECT_EQ(mParent->Take(), (Log{"9:s", "10:s"}));
  // Leaving without a drag shows the normal texture and stops listening.
  EXPECT_TRUE(slider->OnMouseLeave());
  EXPECT_EQ(thumb->GetTexture(), TTexture::Get(str("thumb")));
  EXPECT_FALSE(mDialog->IsMouseListener(slider));
  // Hovering the thumb shows the rollover; a move without a drag sends nothing.
  EXPECT_FALSE(slider->OnMouseMove(TPoint(5, 22)));
  EXPECT_EQ(thumb->GetTexture(), TTexture::Get(str("roll")));
  EXPECT_TRUE(mParent->Take().empty());
}

TEST_F(SliderTest, APressBesideTheThumbSendsOnePageMessageAndMovesNothing) {
  const struct {
    const char* style;
    TPoint press;  // in the slider's client coordinates
    int message;
  } kCases[] = {
      {"w = 20, h = 200, value = 0.5", TPoint(5, 10), TMessage::kSliderPageUp},
      {"w = 20, h = 200, value = 0.5", TPoint(5, 150), TMessage::kSliderPageDown},
      {"w = 200, h = 20, value = 0.5", TPoint(10, 5), TMessage::kSliderPageUp},
      {"w = 200, h = 20, value = 0.5", TPoint(190, 5), TMessage::kSliderPageDown},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    TSlider* slider = mBuild.Make(mParent, std::string("{name = 'p', ") + c.style + ", " + kRails + "}");
    const TRect before = slider->GetThumb()->GetLocalRect();
    EXPECT_TRUE(slider->OnMouseDown(c.press));
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(mParent->Take(), Log{std::to_string(c.message) + ":p"});
    EXPECT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(slider->GetThumb()->GetLocalRect().top, before.top);
    EXPECT_EQ(slider->GetThumb()->GetLocalRect().left, before.left);
    EXPECT_FALSE(slider->OnMouseUp(c.press)) << "no drag, no release";
    mParent->OrphanChild(slider);
    delete slider;
  }
}

TEST_F(SliderTest, ASliderNoLongerThanItsThumbGoesToOneAtTheGrabPoint) {
  // 10 long, as long as the thumb: nothing to divide by.
  TSlider* slider = mBuild.Make(mParent, std::string("{name = 'n', w = 20, h = 10, hslider = false, ") + kRails + "}");
  ASSERT_TRUE(slider->OnMouseDown(TPoint(4, 6)));
  const struct {
    int y;
    float value;
  } kMoves[] = {{6, 1.0f}, {5, 0.0f}, {40, 1.0f}, {-40, 0.0f}};
  for (const auto& m : kMoves) {
    EXPECT_TRUE(slider->OnMouseMove(TPoint(4, m.y)));
    EXPECT_EQ(slider->GetValue(), m.value) << m.y;
    EXPECT_EQ(slider->GetThumb()->GetLocalRect().top, 0);
  }
  EXPECT_EQ(mParent->Take().size(), 4u);
}

TEST_F(SliderTest, WithoutAParentNothingIsSentAndWithoutAThumbNothingIsTaken) {
  TSlider* slider = mBuild.Make(nullptr, std::string("{name = 'alone', w = 20, h = 200, ") + kRails + "}");
  slider->SetValue(0.5f, false);
  EXPECT_TRUE(slider->OnMouseDown(TPoint(5, 2)));  // a page press
  EXPECT_TRUE(slider->OnMouseDown(TPoint(5, 97)));  // the thumb
  EXPECT_TRUE(slider->OnMouseMove(TPoint(5, 99)));
  EXPECT_TRUE(slider->OnMouseUp(TPoint(5, 99)));
  EXPECT_TRUE(mParent->Take().empty());
  // The thumb taken out of the slider is the taker's; the slider goes on
  // without one.
  slider->DestroyAllChildren();
  EXPECT_EQ(slider->GetThumb(), nullptr);
  EXPECT_FALSE(slider->OnMouseDown(TPoint(5, 2)));
  slider->SetValue(0.25f, false);
  EXPECT_EQ(slider->GetValue(), 0.25f);
  delete slider;
  // A slider never initialised still owns its thumb.
  delete new TSlider();
}

TEST_F(SliderTest, RailSegmentsAreSixVerticesAtTheirPlaces) {
  const struct {
    const char* style;
    int topLen, midLen, botLen;
    // The first vertex and the one at corner (1, 1) of the middle segment.
    TVec3 midFirst, midFar;
  } kCases[] = {
      // Vertical, 16 thick: the middle (12 wide) starts after the 6-long top
      // and fills 100 - 6 - 4.
      {"railtop = 'top', railmid = 'mid', railbot = 'bot', w = 20, h = 100", 6, 90, 4, TVec3(2, 6, 0.1f),
       TVec3(14, 96, 0.1f)},
      // Horizontal, 12 thick (the widest rail): along x, across y.
      {"railtop = 'top', railmid = 'mid', railbot = 'bot', w = 100, h = 20", 6, 90, 4, TVec3(6, 0, 0.1f),
       TVec3(96, 12, 0.1f)},
      // A missing top cap starts the middle at 0 and takes no room.
      {"railmid = 'mid', railbot = 'bot', w = 20, h = 100", 0, 96, 4, TVec3(2, 0, 0.1f), TVec3(14, 96, 0.1f)},
      // A missing bottom cap likewise.
      {"railtop = 'top', railmid = 'mid', w = 20, h = 100", 6, 94, 0, TVec3(2, 6, 0.1f), TVec3(14, 100, 0.1f)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    TSlider* slider = mBuild.Make(mParent, std::string("{sliderimage = 'thumb', ") + c.style + "}");
    TTransformedLitVert v[6];
    const TTransformedLitVert untouched{TVec3(-1, -1, -1), TColor32(0u), TVec2(-1, -1)};
    for (auto& x : v) x = untouched;
    const auto top = TTexture::Get(str("top"));
    EXPECT_EQ(slider->BuildTexture(c.topLen ? top : nullptr, 0, v, false), c.topLen);
    const int mid = slider->BuildTexture(TTexture::Get(str("mid")), c.topLen, v, true);
    EXPECT_EQ(mid, c.midLen);
    EXPECT_EQ(v[0].mPosition.x, c.midFirst.x);
    EXPECT_EQ(v[0].mPosition.y, c.midFirst.y);
    EXPECT_EQ(v[4].mPosition.x, c.midFar.x);
    EXPECT_EQ(v[4].mPosition.y, c.midFar.y);
    static const float kUV[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(v[i].mPosition.z, 0.1f) << i;
      EXPECT_EQ(v[i].mColor.mColor, 0xFFFFFFFFu) << i;
      EXPECT_EQ(v[i].mUV.x, kUV[i][0]) << i;
      EXPECT_EQ(v[i].mUV.y, kUV[i][1]) << i;
    }
    // An empty texture builds nothing.
    for (auto& x : v) x = untouched;
    EXPECT_EQ(slider->BuildTexture(nullptr, 3, v, true), 0);
    EXPECT_EQ(v[0].mPosition.x, -1.0f);
    mParent->OrphanChild(slider);
    delete slider;
  }
  // A texture kept inside a larger storage is addressed through its window.
  auto part = Add("part", 10, 10);
  part->mWindowed = true;
  const float window[4] = {0.25f, 0.5f, 0.5f, 0.25f};
  std::copy(window, window + 4, part->mWindow);
  TSlider* slider = mBuild.Make(mParent, "{w = 20, h = 100}");
  TTransformedLitVert v[6];
  slider->BuildTexture(part, 0, v, false);
  EXPECT_EQ(v[0].mUV.x, 0.25f);
  EXPECT_EQ(v[0].mUV.y, 0.5f);
  EXPECT_EQ(v[4].mUV.x, 0.75f);
  EXPECT_EQ(v[4].mUV.y, 0.75f);
}

TEST(SliderScript, TheWindowScriptMakesSlidersByName) {
  TEngineServices::Reset();
  {
    TWindowScript script;
    EXPECT_EQ(script.GetWindowType(str("Slider")), TSlider::ClassId());
  }
  TWindow* made = TWindow::CreateFromId(TSlider::ClassId());
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetTypeName(), "TSlider");
  EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
  EXPECT_NE(made->GetCast<TSlider>(), nullptr);
  delete made;
  TEngineServices::Reset();
}

// --- On Mesa ---------------------------------------------------------------------------

class SliderDraw : public TextureFilesTest {
 protected:
  void SetUp() override {
    TextureFilesTest::SetUp();
    mWm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
    Renderer();
    // Rails 10 wide: a red top cap 8 long, a green middle, a blue bottom
    // cap 8 long; a yellow 20 x 16 thumb whose rollover is cyan.
    Add("top.png", jxtestimg::SolidPng(10, 8, kRed));
    Add("mid.png", jxtestimg::SolidPng(10, 4, kGreen));
    Add("bot.png", jxtestimg::SolidPng(10, 8, kBlue));
    Add("thumb.png", jxtestimg::SolidPng(20, 16, kYellow));
    Add("roll.png", jxtestimg::SolidPng(20, 16, kCyan));
    TScreen* screen = new TScreen();
    screen->SetClearColor(TColor(0, 0, 0, 1));
    mWm->SetScreen(screen);
    screen->SetWindowSize(320, 480);
    mDialog = new TModalWindow();
    mDialog->SetWindowSize(320, 480);
    mWm->PushModal(mDialog);
  }
  void TearDown() override {
    TEngineServices::Get().mWindowManager.Clear();
    TextureFilesTest::TearDown();
  }
  void Send(int type, int x, int y) {
    TEvent e = MouseEvent(type, x, y);
    mWm->HandleEvent(&e);
  }
  void Expect(const std::vector<std::pair<TPoint, uint32_t>>& probes, const char* what) {
    for (const auto& p : probes)
      EXPECT_EQ(Pixel(static_cast<uint32_t>(p.first.x), static_cast<uint32_t>(p.first.y)), p.second)
          << what << ": " << p.first.x << "," << p.first.y;
  }

  TWindowManager* mWm = nullptr;
  TModalWindow* mDialog = nullptr;
  TStyleBuilder mBuild;
};

TEST_F(SliderDraw, TheRailAndTheThumbShowAndADragMovesTheThumb) {
  // At (100, 40), 200 long, 20 thick (the thumb's width): the rail is centred
  // at x 105..115; the thumb at value 0.5 spans y 40 + 92 .. 40 + 108.
  TSlider* slider = mBuild.Make(mDialog, std::string("{name = 's', x = 100, y = 40, w = 20, h = 200, value = 0.5, ") +
                                             kRails + "}");
  ASSERT_EQ(slider->GetWindowWidth(), 20);
  mWm->DrawStack();
  Expect({{TPoint(110, 44), kRed},
          {TPoint(110, 100), kGreen},
          {TPoint(110, 236), kBlue},
          {TPoint(102, 100), kBlack},   // beside the rail
          {TPoint(117, 100), kBlack},
          {TPoint(110, 241), kBlack},   // past the end
          {TPoint(102, 140), kYellow},  // the thumb over the rail
          {TPoint(110, 140), kYellow}},
         "at rest");

  // Grab the thumb 8 pixels below its top and drag it 46 down: value
  // (100 + 46 - 8) / 184 = 0.75, thumb at 40 + 138.
  Send(TEvent::kMouseDownEvent, 110, 140);
  Send(TEvent::kMouseMoveEvent, 110, 186);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.75f);
  mWm->DrawStack();
  Expect({{TPoint(102, 186), kCyan}, {TPoint(110, 190), kCyan}, {TPoint(102, 140), kBlack},
          {TPoint(110, 140), kGreen}},
         "dragged");
  // Released far away: the normal picture where the thumb now is.
  Send(TEvent::kMouseUpEvent, 300, 400);
  mWm->DrawStack();
  Expect({{TPoint(102, 186), kYellow}, {TPoint(102, 140), kBlack}}, "released");
}

TEST_F(SliderDraw, EachRailSegmentIsOneDrawOfSixVerticesAndAMissingOneIsSkipped) {
  // The thumb at the far end, out of the caps' way.
  TSlider* slider =
      mBuild.Make(mDialog, std::string("{x = 100, y = 40, w = 20, h = 200, value = 1, ") + kRails + "}");
  const auto frame = [&] {
    TGlRecorder recorder(TGlRecorder::kForward);
    mWm->DrawStack();
    return recorder.Counts();
  };
  const TGlRecorder::TCounts full = frame();
  slider->SetRailTexture(TTexture::Get(str("top")), nullptr, TTexture::Get(str("bot")));
  const TGlRecorder::TCounts noMiddle = frame();
  EXPECT_EQ(full.mDrawCalls - noMiddle.mDrawCalls, 1u);
  EXPECT_EQ(full.mVertices - noMiddle.mVertices, 6u);
  // Without a middle the bottom cap follows the top cap.
  Expect({{TPoint(110, 44), kRed}, {TPoint(110, 52), kBlue}, {TPoint(110, 100), kBlack}, {TPoint(110, 236), kYellow}},
         "no middle");
  slider->SetRailTexture(nullptr, nullptr, nullptr);
  const TGlRecorder::TCounts none = frame();
  EXPECT_EQ(full.mDrawCalls - none.mDrawCalls, 3u);
  EXPECT_EQ(full.mVertices - none.mVertices, 18u);
}

}  // namespace
}  // namespace jxtest
