// The older interface's free functions: texture names with option bits and
// palettes, sound names with their group, fills onto the screen and into
// textures through a lock, text drawn from a rectangle, popping the top
// modal, asset validity, the window title, and the Lua tag lookup through
// style "parent" chains and cycles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compat/cv40/paletted_texture.h"
#include "compat/cv40/shims.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/lua/script.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/text/text_graphic.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "support/image_encoders.h"
#include "support/texture_files_fixture.h"

namespace {

using namespace CV52;
using namespace CV40;

using Shims = TextureFilesTest;

// A texture in memory that notes how it is locked.
class TLockNotingTexture : public TNullTexture {
 public:
  // Each pixel starts as 0x01020304, a colour that none of the fills produce, so a pixel that was
  // written can be told from one that was left alone.
  TLockNotingTexture(uint32_t w, uint32_t h) : mWidth(w), mHeight(h), mPixels(size_t(w) * h, TColor32(0x01020304u)) {}
  bool Lock(TColor32** pixels, uint32_t* pitch, ELockModes mode) override {
    // The mode is noted before the refusal, so a failed lock still shows up as an attempt while
    // mUnlocks stays 0.
    mModes.push_back(mode);
    if (mRefuse) return false;
    *pixels = mPixels.data();
    *pitch = mWidth;
    return true;
  }
  void Unlock() override { ++mUnlocks; }
  uint32_t GetWidth() override { return mWidth; }
  uint32_t GetHeight() override { return mHeight; }
  str GetName() override { return str("noted"); }

  uint32_t mWidth, mHeight;
  std::vector<TColor32> mPixels;
  std::vector<TTexture::ELockModes> mModes;
  int mUnlocks = 0;
  bool mRefuse = false;
};

TEST_F(Shims, TextureOptionBitsAndPalettes) {
  // The bits add words in a fixed order: 1 is "mipmap", 2 is "alpha", 4 is "noalpha". A "?" goes
  // before the first word unless the name already has one, and the words run together without a
  // separator: bits 2 and 4 give "?alphanoalpha", and "b.png?keep" with 4 gives
  // "b.png?keepnoalpha".
  const struct {
    const char* name;
    uint32_t bits;
    const char* asked;
  } cases[] = {
      {"a.png", 2 | 4, "a.png?alphanoalpha"}, {"a.png", 1 | 2, "a.png?mipmapalpha"},
      {"a.png", 1, "a.png?mipmap"},           {"b.png?keep", 4, "b.png?keepnoalpha"},
      {"c.png", 0, "c.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    std::shared_ptr<TTexture> registered = TTexture::Create(2, 2, false, TTexture::kTypePlain, str());
    // The texture is registered under the exact name expected, so getting this same object back
    // proves which name was built.
    mManager.AddAsset(str(c.asked), registered, false);
    EXPECT_EQ(TTexture_Get(str(c.name), c.bits), registered);
  }
  Add("dress.png", jxtestimg::Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{255, 0, 0}, {0, 0, 255}}, {}));
  // The palette option alone leads to a paletted texture, even with no option bits and no such
  // palette file.
  std::shared_ptr<TTexture> paletted = TTexture_Get(str("dress.png?palette=none.pal"), 0);
  ASSERT_NE(paletted, nullptr);
  EXPECT_TRUE(paletted->IsKindOf(TPalettedTexture::ClassId()));
  EXPECT_EQ(paletted->GetWidth(), 2u);
}

TEST_F(Shims, FillRectIntoATextureLocksOnlyWhatItWrites) {
  std::shared_ptr<TTexture> t = TTexture::Create(4, 3, true, TTexture::kTypePlain, str());
  auto pixels = [&] {
    std::vector<uint32_t> out;
    TColor32* px = nullptr;
    uint32_t pitch = 0;
    if (!t->Lock(&px, &pitch, TTexture::kLockReadOnly)) return out;
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 4; ++x) out.push_back(px[y * pitch + x].mColor);
    t->Unlock();
    return out;
  };
  const TColor red(1, 0, 0, 1), half(0, 0.5f, 0, 0.5f);
  TRenderer_FillRect(TURect(0, 0, 4, 3), red, t);
  // 0.5 * 255 is 127.5 and is cut to 127. The fill replaces pixels and does not blend: over opaque
  // red the result is exactly (0, 127, 0, 127).
  const uint32_t r = TColor32(255, 0, 0, 255).mColor, h = TColor32(0, 127, 0, 127).mColor;
  EXPECT_EQ(pixels(), std::vector<uint32_t>(12, r));
  // Clipped to the texture: only (2..3, 1..2) change.
  TPlatform_FillRect(2, 1, 10, 10, &half, t);
  EXPECT_EQ(pixels(), (std::vector<uint32_t>{r, r, r, r, r, r, h, h, r, r, h, h}));
  TRenderer_FillRect(TURect(5, 5, 9, 9), red, t);  // outside: nothing
  TRenderer_FillRect(TURect(-3, -3, 1, 1), red, t);
  EXPECT_EQ(pixels()[0], r);
  EXPECT_EQ(pixels()[6], h);
}

// Mode 2 (write only) only when the clipped rectangle is the whole
// texture, since nothing of the old pixels survives then; any other fill
// keeps the pixels around it.
TEST_F(Shims, FillRectLocksWriteOnlyJustForTheWholeTexture) {
  // Ordinals run 4 to a row, so (0, 0, 4, 2) covers 0 to 7 and (1, 2, 4, 3) covers 9 to 11. Mode 0
  // is expected where some old pixels must survive the lock.
  const struct {
    TURect rect;
    int mode;  // -1: not locked at all
    int first, last;  // the pixels filled (row-major ordinals, inclusive) on a 4 x 3 texture
  } cases[] = {
      {TURect(0, 0, 4, 3), 2, 0, 11},
      {TURect(-5, -5, 40, 30), 2, 0, 11},  // clipped to the whole texture
      {TURect(0, 0, 4, 2), 0, 0, 7},
      {TURect(1, 2, 4, 3), 0, 9, 11},
      {TURect(4, 0, 9, 3), -1, 0, -1},
      {TURect(2, 2, 1, 3), -1, 0, -1},  // empty
  };
  const TColor32 fill(0, 127, 0, 127), untouched(0x01020304u);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + "," + std::to_string(c.rect.right) +
                 "," + std::to_string(c.rect.bottom));
    auto t = std::make_shared<TLockNotingTexture>(4, 3);
    TRenderer_FillRect(c.rect, TColor(0, 0.5f, 0, 0.5f), t);
    if (c.mode < 0) {
      EXPECT_TRUE(t->mModes.empty());
    } else {
      EXPECT_EQ(t->mModes, std::vector<TTexture::ELockModes>{static_cast<TTexture::ELockModes>(c.mode)});
      EXPECT_EQ(t->mUnlocks, 1);
    }
    for (int i = 0; i < 12; ++i) {
      // The ordinals bound the rows and the left test drops the columns before the rectangle. The
      // right side needs no test because each filled rectangle here reaches the texture's right
      // edge; a new case that stops short of it would need one.
      const bool filled = i >= c.first && i <= c.last && (c.rect.left <= 0 || i % 4 >= c.rect.left);
      EXPECT_EQ(t->mPixels[size_t(i)].mColor, (filled ? fill : untouched).mColor) << i;
    }
  }
  // A lock that fails leaves the pixels and is not unlocked.
  auto refused = std::make_shared<TLockNotingTexture>(2, 2);
  refused->mRefuse = true;
  TRenderer_FillRect(TURect(0, 0, 2, 2), TColor(1, 1, 1, 1), refused);
  EXPECT_EQ(refused->mModes.size(), 1u);
  EXPECT_EQ(refused->mUnlocks, 0);
  EXPECT_EQ(refused->mPixels[0].mColor, untouched.mColor);
}

TEST_F(Shims, FillRectWithoutATargetFillsTheScreen) {
  TRenderer* r = Renderer();
  ASSERT_TRUE(r->BeginDraw());
  ClearScreen(0, 0, 0, 1);
  // On the screen the right and bottom edges belong to the fill, unlike in a texture: (10, 20, 12,
  // 25) colours (12, 25) and leaves (13, 20) and (10, 26) black.
  TRenderer_FillRect(TURect(10, 20, 12, 25), TColor(0, 1, 0, 1), nullptr);
  const TColor blue(0, 0, 1, 1);
  TPlatform_FillRect(30, 40, 31, 41, &blue, nullptr);
  TPlatform_FillRect(50, 50, 60, 60, nullptr, nullptr);  // no colour: nothing
  r->EndDraw(true);
  const uint32_t green = 0x00FF00FFu, black = 0x000000FFu, blueRgba = 0x0000FFFFu;
  const struct {
    uint32_t x, y, colour;
  } pixels[] = {{10, 20, green}, {12, 25, green}, {11, 22, green}, {9, 20, black}, {13, 20, black},
                {10, 26, black}, {30, 40, blueRgba}, {31, 41, blueRgba}, {32, 40, black}, {55, 55, black}};
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// The sound asked for carries the group after the name's own options.
TEST_F(Shims, SoundNamesCarryTheGroup) {
  // The group is joined with "?" when the name has no options yet and with "," when it has. A
  // negative group is written out as it is.
  const struct {
    const char* name;
    int32_t group;
    const char* asked;
  } cases[] = {
      {"click", 3, "click?group=3"},
      {"click?inmemory", 3, "click?inmemory,group=3"},
      {"sfx/boom", -1, "sfx/boom?group=-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    auto registered = std::make_shared<TSound>(str("registered.ogg"), 0, false);
    mManager.AddAsset(str(c.asked), registered, false);
    EXPECT_EQ(TSound_Get(str(c.name), false, c.group), registered);
  }
}

// A sound the game asks for with no file behind it is named in one line,
// whatever group it is asked in and however often (a guest asks for its
// sounds each time one is made).
TEST_F(Shims, AMissingSoundIsNamedInOneLine) {
  TDbgCapture log;
  for (int i = 0; i < 3; ++i)
    for (int32_t group : {0, 1}) EXPECT_EQ(TSound_Get(str("audio/sfx/absent.caf"), true, group), nullptr);
  // The whole log is compared, so six requests, three for each group, must give this one line, and
  // the name stands in it without the group option.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"Sound audio/sfx/absent.caf cannot be found; it is not played"});
}

// Records what it is asked to draw.
class TDrawNotingText : public TTextGraphic {
 public:
  TDrawNotingText() : TTextGraphic(str("x"), 100, 40, 0, str(), 20, TColor(1, 1, 1, 1), true) {}
  // The base class's Draw is not called, so nothing is rendered and the arguments are only stored.
  void Draw(const TVec2& position, uint32_t visibleHeight, float scale, float alpha,
            const std::shared_ptr<TTexture>& target) override {
    mPosition = position;
    mHeight = visibleHeight;
    mScale = scale;
    mAlpha = alpha;
    mTarget = target;
    // Reading the padding here, and not after the call, is what shows that it was set before the
    // draw.
    mPaddingAtDraw = GetLinePadding();
    ++mDraws;
  }
  TVec2 mPosition;
  uint32_t mHeight = 0;
  float mScale = 0, mAlpha = 0;
  std::shared_ptr<TTexture> mTarget;
  int32_t mPaddingAtDraw = 0;
  int mDraws = 0;
};

TEST_F(Shims, TextIsDrawnAtTheRectanglesCornerWithItsHeightAndPadding) {
  // The height is bottom minus top, as in 70 - 20 = 50. For the upside-down rectangle the
  // difference is -20, which would become 4294967276 as a uint32_t, so it has to be brought to 0
  // first.
  const struct {
    TRect rect;
    int32_t padding;
    float x, y;
    uint32_t height;
  } cases[] = {
      {TRect(10, 20, 110, 70), 4, 10, 20, 50},
      {TRect(-5, 7, 0, 7), -2, -5, 7, 0},
      {TRect(0, 30, 10, 10), 0, 0, 30, 0},  // upside down: no height
  };
  auto target = std::make_shared<TLockNotingTexture>(8, 8);
  for (const auto& c : cases) {
    TDrawNotingText text;
    TTextGraphic_Draw(&text, c.rect, 1.5f, c.padding, 0.25f, target);
    ASSERT_EQ(text.mDraws, 1);
    EXPECT_EQ(text.mPaddingAtDraw, c.padding) << "the padding is set before the draw";
    EXPECT_EQ(text.mPosition.x, c.x);
    EXPECT_EQ(text.mPosition.y, c.y);
    EXPECT_EQ(text.mHeight, c.height);
    EXPECT_EQ(text.mScale, 1.5f);
    EXPECT_EQ(text.mAlpha, 0.25f);
    EXPECT_EQ(text.mTarget, target);
  }
  TTextGraphic_Draw(nullptr, TRect(0, 0, 1, 1), 1, 0, 1, nullptr);  // nothing to draw: no harm
}

class ShimsModals : public ::testing::Test {
 protected:
  void SetUp() override {
    // The services are shared between tests, so they are reset before and after each one. They own
    // the window manager; mWm only borrows it and is invalid after TearDown.
    TEngineServices::Reset();
    mWm = TEngineServices::Get().mWindowManager.Own(std::make_unique<TWindowManager>());
  }
  void TearDown() override { TEngineServices::Reset(); }
  TModalWindow* Push(const char* name) {
    // The test does not delete the modal. Once popped it waits for destruction, and its name can
    // still be read until ClearDestroyedWindows is called.
    TModalWindow* modal = new TModalWindow();
    modal->SetName(str(name));
    mWm->PushModal(modal);
    return modal;
  }
  TWindowManager* mWm = nullptr;
};

// An unnamed top modal is named "topmodal" and popped alone, also over
// other unnamed modals; a named one is popped by its own name.
TEST_F(ShimsModals, PopModalNamesAnUnnamedTopModalBeforePoppingIt) {
  TModalWindow* base = Push("base");
  TModalWindow* lowerUnnamed = Push("");
  TModalWindow* top = Push("");
  ASSERT_EQ(mWm->GetModalStack().size(), 3u);
  TWindowManager_PopModal();
  ASSERT_EQ(mWm->GetModalStack().size(), 2u);
  EXPECT_EQ(mWm->GetTopModalWindow(), lowerUnnamed);
  EXPECT_TRUE(mWm->IsPendingDestroy(top));
  EXPECT_EQ(top->GetName(), str("topmodal"));
  EXPECT_TRUE(lowerUnnamed->GetName().empty());

  TModalWindow* named = Push("dialog");
  PopTopModal();
  EXPECT_EQ(mWm->GetTopModalWindow(), lowerUnnamed);
  EXPECT_EQ(named->GetName(), str("dialog"));

  PopTopModal();
  // "topmodal" is given out a second time here. The first window to carry it has already left the
  // stack, so the pop still takes the right one.
  EXPECT_EQ(lowerUnnamed->GetName(), str("topmodal"));
  EXPECT_EQ(mWm->GetTopModalWindow(), base);
  TWindowManager_PopModal();
  EXPECT_TRUE(mWm->GetModalStack().empty());
  TWindowManager_PopModal();  // nothing left: no harm
  // Must stay after the last use of the popped pointers, since the windows waiting for destruction
  // go away here.
  mWm->ClearDestroyedWindows();
}

TEST_F(Shims, ValidAssetLoadsWhatIsNotLoadedAndRefusesFailures) {
  EXPECT_FALSE(ValidAsset(nullptr));
  Add("ok.png", jxtestimg::Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {9}));
  std::shared_ptr<TTexture> ok = TTexture::Get(str("ok.png"));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ValidAsset(ok));
  EXPECT_EQ(ok->GetLoadState(), TAsset::kLoaded);
  // Forcing the failed state onto a texture that did load shows that ValidAsset goes by the load
  // state and not by the pointer alone.
  ok->SetLoadState(TAsset::kLoadFailed);
  EXPECT_FALSE(ValidAsset(ok));
}

TEST_F(Shims, WindowTitleIsTheConfigurationValue) {
  TPlatform_SetWindowTitle(str("Wedding Day"));
  EXPECT_EQ(TConfig::Get(str("windowtitle")), str("Wedding Day"));
  // The configuration is reached through static calls and outlives the test, so the title is
  // emptied again for the tests that follow.
  TConfig::Set(str("windowtitle"), str());
}

TEST_F(Shims, TagLookupFollowsStylesAndStopsOnACycle) {
  TScript script(nullptr);
  // loopA and loopB name each other as parent, so a walk that did not notice the cycle would not
  // end. loopA must first exist as an empty table, because loopB refers to it, and gets its own
  // parent last.
  ASSERT_EQ(script.DoLuaString(str("base = { colour = 'red', size = 3 }\n"
                                    "mid = { parent = base, size = 4 }\n"
                                    "top = { parent = mid }\n"
                                    "gCurrentDefaultStyle = { font = 'serif', parent = base }\n"
                                    "loopA = {}; loopB = { parent = loopA }; loopA.parent = loopB\n"
                                    "answer = 42\n")),
            0);
  lua_State* L = script.GetOwnState();
  const int height = lua_gettop(L);
  // Global lookups, with and without the default style.
  EXPECT_EQ(TScript_GetNumber(&script, str("answer"), -1), 42.0);
  EXPECT_EQ(TScript_GetNumber(&script, str("size"), -1), 3.0) << "through the default style's parent";
  EXPECT_EQ(TScript_GetNumber(&script, str("nothing"), -1), -1.0);
  EXPECT_TRUE(TScript_GetTag(L, str("font"), true));
  EXPECT_EQ(std::string(lua_tostring(L, -1)), "serif");
  // A value that was found stays on the stack for the caller to remove; a failed lookup, as in the
  // next check, leaves nothing behind.
  lua_settop(L, height);
  EXPECT_FALSE(TScript_GetTag(L, str("font"), false));
  EXPECT_EQ(lua_gettop(L), height);

  // The nearest style wins: top has no size, mid has 4, so the 3 in base is not used. The colour
  // takes two steps, from top to mid to base.
  const struct {
    const char* style;
    const char* key;
    const char* value;  // null: not found
  } cases[] = {{"top", "colour", "red"}, {"top", "size", "4"}, {"mid", "size", "4"},
               {"top", "missing", nullptr}, {"loopA", "missing", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + "." + c.key);
    lua_getglobal(L, c.style);
    const bool found = TScript_GetTag(L, str(c.key), false);
    EXPECT_EQ(found, c.value != nullptr);
    if (c.value) {
      // lua_tostring turns the number 4 into "4", so one string column can serve both kinds of
      // value.
      EXPECT_EQ(std::string(lua_tostring(L, -1)), c.value);
      EXPECT_EQ(lua_gettop(L), height + 2) << "the value sits on the style it was asked of";
    } else {
      EXPECT_EQ(lua_gettop(L), height + 1) << "the stack is as it was";
    }
    lua_settop(L, height);
  }
  // The caller owns the returned object, hence the unique_ptr.
  std::unique_ptr<TLuaTable> table(TScript_GetTable(&script, str("base")));
  EXPECT_NE(table, nullptr);
  EXPECT_EQ(TScript_GetTable(&script, str("nosuch")), nullptr);
  // The table object is still alive at this point, so the unchanged height also shows that it does
  // not occupy a stack slot.
  EXPECT_EQ(lua_gettop(L), height);
}

}  // namespace
