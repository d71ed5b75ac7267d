// The text sprite over Mesa with the box font of the text tests: where the
// anchor puts the box, how the parents' transform reaches the text, the
// rectangle the text does not add to, and the children's layers around the
// text. Pixels are read back from the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/sprite/sprite.h"
#include "core/text/text_fixture.h"
#include "core/text/text_graphic.h"
#include "core/text/text_sprite.h"
#include "core/texture/surfacetexture.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kRed;
using jxtest::kGreen;
using jxtest::kBlue;
using jxtest::kScreenH;
using jxtest::kScreenW;
using jxtest::TextTest;

constexpr uint32_t kCentred = TTextGraphic::kHAlignCenter | TTextGraphic::kVAlignCenter;
constexpr float kPi = 3.14159265358979f;

// The bounds of every pixel that is not black; right and bottom excluded.
struct SInk {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  float CentreX() const { return (left + right) / 2.0f; }
  float CentreY() const { return (top + bottom) / 2.0f; }
};

class TextSprite : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    Renderer();
  }

  std::shared_ptr<TTextSprite> Make(const char* text, uint32_t flags, const TVec2& at, int layer = 0) {
    auto sprite = TTextSprite::Create(200, 50, flags, str(kFont), 20, TColor(1, 0, 0, 1), layer);
    sprite->SetText(str(text));
    sprite->mDrawSpec = TDrawSpec(at, 1, 1, 0);
    return sprite;
  }

  std::shared_ptr<TSprite> Quad(uint32_t rgba, uint32_t w, uint32_t h, float x, float y, int layer) {
    auto texture = TSurfaceTexture::Create(w, h, true, TTexture::kTypePlain, true, true, str());
    // TColor32 words are 0xAARRGGBB; the colours here are 0xRRGGBBAA.
    const std::vector<TColor32> pixels(size_t{w} * h, TColor32((rgba << 24) | (rgba >> 8)));
    texture->GetTextureData()->FillSurface(w, h, pixels.data());
    mTextures.push_back(texture);
    auto sprite = TSprite::Create(layer, texture);
    sprite->mDrawSpec = TDrawSpec(TVec2(x, y), 1, 1, 0);
    return sprite;
  }

  // Clears to black, runs `draw` inside a 2D pass and reads the whole
  // screen back, rows from the top, as 0xRRGGBBAA.
  template <class F>
  std::vector<uint32_t> Frame(F draw) {
    TRenderer* r = TRenderer::GetInstance();
    ClearScreen(0, 0, 0, 1);
    EXPECT_TRUE(r->BeginDraw());
    EXPECT_TRUE(r->Begin2d());
    r->GetDefault2dEffect()->mFiltering = TBasicEffect::kFilterNearest;
    draw();
    r->End2d();
    r->EndDraw(false);
    std::vector<uint8_t> bytes(size_t{kScreenW} * kScreenH * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kScreenW, kScreenH, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<uint32_t> out(size_t{kScreenW} * kScreenH);
    for (uint32_t y = 0; y < kScreenH; ++y)
      for (uint32_t x = 0; x < kScreenW; ++x) {
        const uint8_t* p = &bytes[((kScreenH - 1 - y) * size_t{kScreenW} + x) * 4];
        out[y * size_t{kScreenW} + x] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
      }
    return out;
  }

  static uint32_t At(const std::vector<uint32_t>& screen, int x, int y) { return screen[y * size_t{kScreenW} + x]; }

  static SInk Ink(const std::vector<uint32_t>& screen) {
    SInk ink;
    for (int y = 0; y < static_cast<int>(kScreenH); ++y)
      for (int x = 0; x < static_cast<int>(kScreenW); ++x) {
        if (At(screen, x, y) == kBlack) continue;
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
    return ink;
  }
};

TEST_F(TextSprite, TheAlignmentPutsTheAnchorAndTheCentredBoxCornerLiesAtZero75) {
  struct {
    uint32_t flags;
    TVec2 anchor;
  } const cases[] = {
      {0, TVec2(0, 0)},
      {TTextGraphic::kHAlignCenter, TVec2(100, 0)},
      {TTextGraphic::kHAlignRight, TVec2(200, 0)},
      {TTextGraphic::kVAlignCenter, TVec2(0, 25)},
      {TTextGraphic::kVAlignBottom, TVec2(0, 50)},
      {kCentred | TTextGraphic::kNoWrap, TVec2(100, 25)},
      {TTextGraphic::kHAlignRight | TTextGraphic::kVAlignBottom, TVec2(200, 50)},
  };
  for (const auto& c : cases) {
    auto sprite = Make("AB", c.flags, TVec2(0, 0));
    EXPECT_EQ(sprite->GetAnchor().x, c.anchor.x) << "flags " << c.flags;
    EXPECT_EQ(sprite->GetAnchor().y, c.anchor.y) << "flags " << c.flags;
    EXPECT_EQ(sprite->GetTextGraphic()->GetFlags(), c.flags);
  }

  // The same text drawn by a graphic of its own with its box at (0, 75)
  // gives the same pixels, centred on the sprite's position.
  auto sprite = Make("AB", kCentred, TVec2(100, 100));
  const std::vector<uint32_t> drawn = Frame([&] { sprite->Draw(TDrawSpec(), -1); });
  std::unique_ptr<TTextGraphic> reference(
      TTextGraphic::Create(str("AB"), 200, 50, kCentred, str(kFont), 20, TColor(1, 0, 0, 1), true));
  const std::vector<uint32_t> expected = Frame([&] { reference->Draw(TVec2(0, 75), 50, 1.0f, 1.0f, nullptr); });
  const SInk ink = Ink(drawn);
  ASSERT_FALSE(ink.Empty());
  EXPECT_EQ(At(drawn, static_cast<int>(ink.CentreX()) - 4, static_cast<int>(ink.CentreY())), kRed);
  EXPECT_TRUE(drawn == expected) << "ink " << ink.left << "," << ink.top << " .. " << ink.right << "," << ink.bottom;
  EXPECT_NEAR(ink.CentreX(), 100.0f, 2.0f);
  EXPECT_NEAR(ink.CentreY(), 100.0f, 3.0f);
  EXPECT_GE(ink.left, 0);
  EXPECT_GE(ink.top, 75);
  EXPECT_LE(ink.bottom, 125);
}

TEST_F(TextSprite, TheParentsScaleAndTurnReachTheGraphic) {
  // Parent: scale 2, turned by 30 degrees, at (160, 240); the text sprite
  // at its origin with its anchor at the box's top-left corner.
  auto parent = TSprite::Create(0, nullptr);
  parent->mDrawSpec = TDrawSpec(TVec2(160, 240), 1, 2, 0);
  parent->mDrawSpec.mMatrix.Rotate(30.0f * kPi / 180.0f);
  auto sprite = Make("ABCD", 0, TVec2(0, 0));
  parent->AddChild(sprite);
  const std::vector<uint32_t> drawn = Frame([&] { parent->Draw(TDrawSpec(), -1); });
  EXPECT_NEAR(sprite->GetTextGraphic()->GetAngleOfRotation(), 30.0f * kPi / 180.0f, 1e-4f);

  std::unique_ptr<TTextGraphic> reference(
      TTextGraphic::Create(str("ABCD"), 200, 50, 0, str(kFont), 20, TColor(1, 0, 0, 1), true));
  reference->SetRotation(30.0f, 0, 0);
  const std::vector<uint32_t> expected =
      Frame([&] { reference->Draw(TVec2(160, 240), 100, 2.0f, 1.0f, nullptr); });
  ASSERT_FALSE(Ink(drawn).Empty());
  EXPECT_TRUE(drawn == expected);
  // Turned clockwise on screen about the box's corner at (160, 240): the
  // line runs right and down from there, 64 px long at scale 2.
  const SInk ink = Ink(drawn);
  EXPECT_GE(ink.left, 140);
  EXPECT_GE(ink.top, 240);
  EXPECT_GT(ink.bottom - ink.top, 40) << ink.left << "," << ink.top << " .. " << ink.right << "," << ink.bottom;
  EXPECT_GT(ink.right - ink.left, 50);

  // A grown box keeps both lines of a text that fills it; the anchor stays
  // at the sprite's position, the text grows from its aligned start.
  auto grown = TSprite::Create(0, nullptr);
  grown->mDrawSpec = TDrawSpec(TVec2(160, 240), 1, 2, 0);
  auto centred = Make("AB<br>CD", kCentred, TVec2(0, 0));
  grown->AddChild(centred);
  const std::vector<uint32_t> two = Frame([&] { grown->Draw(TDrawSpec(), -1); });
  std::unique_ptr<TTextGraphic> twoReference(
      TTextGraphic::Create(str("AB<br>CD"), 200, 50, kCentred, str(kFont), 20, TColor(1, 0, 0, 1), true));
  // Drawn without a clip, the graphic shows the same; clipped at the
  // unscaled box height it would lose the second line.
  EXPECT_TRUE(two == Frame([&] { twoReference->Draw(TVec2(60, 215), 1000, 2.0f, 1.0f, nullptr); }));
  const SInk twoInk = Ink(two);
  const SInk cut = Ink(Frame([&] { twoReference->Draw(TVec2(60, 215), 50, 2.0f, 1.0f, nullptr); }));
  EXPECT_GT(twoInk.bottom - twoInk.top, 48) << "two lines of 32 px glyphs";
  EXPECT_LT(cut.bottom - cut.top, 40) << "one line";
}

// A parent's transform comes from style numbers: scaled by what no screen
// shows (1e9, 1e30, an infinity, NaN, a mirror of -1), the text sprite still
// draws defined: the box height it hands the graphic is held to the style
// range, and the turn is read from the transform as it is.
TEST_F(TextSprite, ParentsScaledByHostileNumbersDrawDefined) {
  const struct {
    float scale;
    bool turned;  // a negative scale reads as a half turn
  } cases[] = {{1e9f, false}, {-1.0f, true}, {1e30f, false}, {std::nanf(""), false}, {-INFINITY, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    auto parent = TSprite::Create(0, nullptr);
    parent->mDrawSpec = TDrawSpec(TVec2(160, 240), 1, 1, 0);
    parent->mDrawSpec.mMatrix.Scale(c.scale);
    auto sprite = Make("AB", kCentred, TVec2(0, 0));
    parent->AddChild(sprite);
    Frame([&] { parent->Draw(TDrawSpec(), -1); });
    const float angle = sprite->GetTextGraphic()->GetAngleOfRotation();
    // Not finite: 0 times an infinity leaves no direction to read.
    if (!std::isfinite(c.scale))
      EXPECT_TRUE(std::isnan(angle));
    else
      EXPECT_NEAR(std::fabs(angle), c.turned ? kPi : 0.0f, 1e-4f);
  }
}

TEST_F(TextSprite, TheTextAddsNothingToTheRectangleAndIsNeverHit) {
  const TRect empty(TSprite::kEmptyExtent, TSprite::kEmptyExtent, -TSprite::kEmptyExtent, -TSprite::kEmptyExtent);
  for (const char* text : {"", "AB", "MMMM MMMM MMMM", "<b>AB</b><br>CD"}) {
    auto sprite = Make(text, kCentred, TVec2(100, 100));
    const TRect r = sprite->GetRect(TDrawSpec(), -1);
    EXPECT_EQ(r.left, empty.left) << text;
    EXPECT_EQ(r.top, empty.top) << text;
    EXPECT_EQ(r.right, empty.right) << text;
    EXPECT_EQ(r.bottom, empty.bottom) << text;
    for (const TPoint& p : {TPoint(100, 100), TPoint(0, 75), TPoint(96, 98), TPoint(199, 124)})
      EXPECT_FALSE(sprite->HitTest(p, TDrawSpec(), 0, -1)) << text << " at " << p.x << "," << p.y;
  }
  // A texture or a child gives the rectangle, as for any sprite.
  auto sprite = Make("AB", kCentred, TVec2(100, 100));
  sprite->AddChild(Quad(kBlue, 20, 10, 10, 0, 1));
  const TRect r = sprite->GetRect(TDrawSpec(), -1);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 95);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 105);
  EXPECT_TRUE(sprite->HitTest(TPoint(110, 100), TDrawSpec(), 0, -1));
  EXPECT_FALSE(sprite->HitTest(TPoint(96, 100), TDrawSpec(), 0, -1));

  // It is a sprite of its own class, made by number as the window script
  // makes sprites.
  std::shared_ptr<TSprite> made = TSprite::CreateFromId(TTextSprite::ClassId());
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->GetTypeName(), "TTextSprite");
  EXPECT_TRUE(made->IsKindOf(TSprite::ClassId()));
  EXPECT_TRUE(made->GetCast<TTextSprite>());
  EXPECT_FALSE(TSprite::Create(0)->GetCast<TTextSprite>());
}

TEST_F(TextSprite, NegativeLayersDrawUnderTheTextTheOthersOverIt) {
  // "WWW" at line height 20, left and top aligned at (100, 100): ink from
  // about x 101 to 149, rows 103 .. 119. Green under it all, blue over its
  // right part.
  auto sprite = Make("WWW", 0, TVec2(100, 100));
  sprite->AddChild(Quad(kGreen, 80, 40, 20, 10, -1));  // 80 .. 160 by 90 .. 130
  sprite->AddChild(Quad(kBlue, 10, 40, 40, 10, 1));    // 135 .. 145
  const std::vector<uint32_t> screen = Frame([&] { sprite->Draw(TDrawSpec(), -1); });
  EXPECT_EQ(At(screen, 110, 111), kRed) << "text over the layer -1 child";
  EXPECT_EQ(At(screen, 125, 111), kRed);
  EXPECT_EQ(At(screen, 110, 95), kGreen) << "the child where there is no text";
  EXPECT_EQ(At(screen, 155, 111), kGreen);
  EXPECT_EQ(At(screen, 140, 111), kBlue) << "the layer 1 child over the text";
  EXPECT_EQ(At(screen, 70, 111), kBlack);

  // Depth 0 draws the text without the children.
  const std::vector<uint32_t> alone = Frame([&] { sprite->Draw(TDrawSpec(), 0); });
  EXPECT_EQ(At(alone, 110, 111), kRed);
  EXPECT_EQ(At(alone, 140, 111), kRed);
  EXPECT_EQ(At(alone, 110, 95), kBlack);
  // An invisible text sprite draws nothing.
  sprite->SetVisible(false);
  EXPECT_TRUE(Ink(Frame([&] { sprite->Draw(TDrawSpec(), -1); })).Empty());
}

}  // namespace
