// The game's still, animated and text sprites: the anchor table, the
// rectangles at a draw scale and under a parent, the text box, and the
// type identity; where a case is about drawing, the sprite is drawn and its
// pixels read back.
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtext.h"
#include "gameplay_fixture.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;
using jxtest::kRed;
using gameplaytest::GameplayTest;

// The fixture adds only a source of red textures in a chosen size; scales, drawing and pixel
// reading come from GameplayTest. The solid colour lets a drawn edge be found to the pixel,
// because a red pixel next to a black one marks exactly where a sprite's rectangle ends.
class WeddingSprite : public GameplayTest {
 protected:
  std::shared_ptr<TTexture> Sized(uint32_t w, uint32_t h) { return Solid(w, h, kRed); }
};

// Compares the four edges exactly, with no tolerance, so a rectangle that is one pixel off fails.
bool SameRect(const TRect& a, const TRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Spells out a rectangle for failure messages, since SameRect on its own would only report false.
std::string Text(const TRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

// The codes pick which point of the sprite lands on the given position. The far edges subtract the
// size less one: for code 1, x is 200 - (100 - 1) = 101, and for code 2, y is 100 - (50 - 1) = 51.
// The middles subtract half the size: for code 8, 200 - 50 = 150 and 100 - 25 = 75.
TEST_F(WeddingSprite, AnchorTablePlacesTheNamedPointOfA100By50Sprite) {
  const struct {
    int anchor;
    float x, y;
  } cases[] = {
      {0, 200, 100},   {1, 101, 100}, {2, 200, 51},   {3, 101, 51}, {4, 200, 75},
      {5, 101, 75},    {6, 150, 100}, {7, 150, 51},   {8, 150, 75},
  };
  for (const auto& c : cases) {
    auto sprite = TWeddingSprite::Create(3);
    sprite->SetTexture(Sized(100, 50));
    ASSERT_EQ(sprite->GetSpriteWidth(), 100);
    ASSERT_EQ(sprite->GetSpriteHeight(), 50);
    sprite->SetSpritePos(200, 100, c.anchor);
    EXPECT_FLOAT_EQ(sprite->mPos.x, c.x) << "anchor " << c.anchor;
    EXPECT_FLOAT_EQ(sprite->mPos.y, c.y) << "anchor " << c.anchor;
    // The position has to reach the draw spec as well as mPos: the translation row of the matrix,
    // m[2][0] and m[2][1], must hold the same anchored point, and the kUseCenter flag must be set.
    EXPECT_TRUE(sprite->mDrawSpec.mFlags & TDrawSpec::kUseCenter) << "anchor " << c.anchor;
    EXPECT_FLOAT_EQ(sprite->mDrawSpec.mMatrix.m[2][0], c.x) << "anchor " << c.anchor;
    EXPECT_FLOAT_EQ(sprite->mDrawSpec.mMatrix.m[2][1], c.y) << "anchor " << c.anchor;
  }
  // -1 is the default anchor.
  auto sprite = TWeddingSprite::Create(0);
  sprite->SetTexture(Sized(100, 50));
  sprite->mAnchor = 8;
  // The sprite's own mAnchor is used only because -1 is passed; with 8 there the result is the
  // same (150, 75) as for an explicit 8.
  sprite->SetSpritePos(200, 100, -1);
  EXPECT_FLOAT_EQ(sprite->mPos.x, 150);
  EXPECT_FLOAT_EQ(sprite->mPos.y, 75);
  EXPECT_EQ(sprite->GetSpritePos().x, 150);

  // Any other code leaves the position but still applies it.
  for (int code : {9, -2}) {
    auto other = TWeddingSprite::Create(0);
    other->SetTexture(Sized(100, 50));
    other->SetSpritePos(30.5f, 40.25f, 0);
    // The flags and the matrix are overwritten after the first placement, so the checks below can
    // only pass if the second call writes them again. It must restore 30.5 and 40.25 from mPos and
    // not use the 200 and 100 it was given.
    other->mDrawSpec.mFlags = 0;
    other->mDrawSpec.mMatrix.m[2][0] = 5;
    other->mDrawSpec.mMatrix.m[2][1] = 6;
    other->SetSpritePos(200, 100, code);
    EXPECT_FLOAT_EQ(other->mPos.x, 30.5f) << code;
    EXPECT_FLOAT_EQ(other->mPos.y, 40.25f) << code;
    EXPECT_EQ(other->mDrawSpec.mFlags, TDrawSpec::kUseCenter) << code;
    EXPECT_FLOAT_EQ(other->mDrawSpec.mMatrix.m[2][0], 30.5f) << code;
    EXPECT_FLOAT_EQ(other->mDrawSpec.mMatrix.m[2][1], 40.25f) << code;
    // GetSpritePos gives whole numbers, so 30.5 reads back as 30 while mPos keeps the fraction.
    EXPECT_EQ(other->GetSpritePos().x, 30) << "truncated";
  }
}

// With no texture the size is 0, so "size less one" becomes -1 and subtracting it moves the sprite
// forward: for code 3, x is 50 - (0 - 1) = 51 and y is 60 + 1 = 61. The middle codes subtract half
// of 0 and stay put. The still and the animated sprite must agree on this.
TEST_F(WeddingSprite, ASpriteWithoutTextureMovesByOneWhereTheTableSubtractsWidthLessOne) {
  const struct {
    int anchor;
    float x, y;
  } cases[] = {{0, 50, 60}, {1, 51, 60}, {2, 50, 61}, {3, 51, 61}, {4, 50, 60},
               {5, 51, 60}, {6, 50, 60}, {7, 50, 61}, {8, 50, 60}};
  for (const auto& c : cases) {
    auto plain = TWeddingSprite::Create(0);
    auto animated = TWeddingAnimSprite::Create(0);
    plain->SetSpritePos(50, 60, c.anchor);
    animated->SetSpritePos(50, 60, c.anchor);
    EXPECT_EQ(plain->GetSpriteWidth(), 0);
    EXPECT_EQ(animated->GetSpriteHeight(), 0);
    EXPECT_FLOAT_EQ(plain->mPos.x, c.x) << c.anchor;
    EXPECT_FLOAT_EQ(plain->mPos.y, c.y) << c.anchor;
    EXPECT_FLOAT_EQ(animated->mPos.x, c.x) << c.anchor;
    EXPECT_FLOAT_EQ(animated->mPos.y, c.y) << c.anchor;
  }
}

TEST_F(WeddingSprite, TheAnchoredSpriteIsDrawnWhereItsRectangleSays) {
  auto root = TSprite::Create(0);
  auto sprite = TWeddingSprite::Create(0);
  sprite->SetTexture(Sized(100, 50));
  root->AddChild(sprite);
  // Centring a 100 by 50 sprite on (160, 240) puts its top left at (160 - 50, 240 - 25) = (110,
  // 215).
  sprite->SetSpritePos(160, 240, 8);
  TRect rect;
  sprite->GetSpriteRect(&rect, -1);
  EXPECT_TRUE(SameRect(rect, TRect(110, 215, 210, 265))) << Text(rect);
  Draw([&] { root->Draw(TDrawSpec(), -1); });
  // Right and bottom are exclusive: with a right edge of 210 the last red column is 209, and with
  // a bottom of 265 the last red row is 264. The four black pixels lie just outside each side.
  EXPECT_EQ(Pixel(110, 215), kRed);
  EXPECT_EQ(Pixel(209, 264), kRed);
  EXPECT_EQ(Pixel(109, 240), kBlack);
  EXPECT_EQ(Pixel(210, 240), kBlack);
  EXPECT_EQ(Pixel(160, 214), kBlack);
  EXPECT_EQ(Pixel(160, 265), kBlack);
}

TEST_F(WeddingSprite, RectanglesStretchByTheDrawScaleAndMoveByTheParentsWholePixels) {
  // The second argument is the draw scale. At 2, the 50 by 25 texture reports a size of 100 by 50,
  // and the rectangles use that stretched size while the position (10, 20) is not multiplied.
  SetScales(1.0f, 2.0f);
  auto sprite = TWeddingSprite::Create(0);
  sprite->SetTexture(Sized(50, 25));
  EXPECT_EQ(sprite->GetSpriteWidth(), 100);
  EXPECT_EQ(sprite->GetSpriteHeight(), 50);
  sprite->SetSpritePos(10, 20, 0);
  TRect rect;
  sprite->GetSpriteRect(&rect, -1);
  EXPECT_TRUE(SameRect(rect, TRect(10, 20, 110, 70))) << Text(rect);
  sprite->GetAbsoluteRect(&rect, -1);
  EXPECT_TRUE(SameRect(rect, TRect(10, 20, 110, 70))) << "no parent: " << Text(rect);

  auto parent = TSprite::Create(0);
  // The fractions show that the parent's offset is cut to whole pixels before it is added: 10.7
  // counts as 10, so left is 10 + 10 = 20, and 20.2 counts as 20, so top is 20 + 20 = 40. The
  // grandparent's 1000 would be plain to see if it were added.
  parent->mDrawSpec.mMatrix.m[2][0] = 10.7f;
  parent->mDrawSpec.mMatrix.m[2][1] = 20.2f;
  auto grandparent = TSprite::Create(0);
  grandparent->mDrawSpec.mMatrix.m[2][0] = 1000;
  grandparent->AddChild(parent);
  parent->AddChild(sprite);
  sprite->GetAbsoluteRect(&rect, -1);
  EXPECT_TRUE(SameRect(rect, TRect(20, 40, 120, 90))) << "only the direct parent counts: " << Text(rect);

  // A text's absolute rectangle is its text box under the parent.
  auto text = TWeddingText::Create(0);
  // The box keeps its 120 by 44 size although the draw scale is still 2. Under the parent it runs
  // from 300 + 10 = 310 to 430 and from 200 + 20 = 220 to 264.
  text->CreateText(str("x"), 120, 44, 0, "fonts/default.mvec", 20, TColor(1, 1, 1, 1));
  text->SetSpritePos(300, 200, 0);
  parent->AddChild(text);
  text->GetAbsoluteRect(&rect, -1);
  EXPECT_TRUE(SameRect(rect, TRect(310, 220, 430, 264))) << Text(rect);
}

TEST_F(WeddingSprite, TextBoxIsShiftedByTheDefaultAnchorWhenDrawnButNotInItsTextRect) {
  auto root = TSprite::Create(0);
  auto text = TWeddingText::Create(0);
  root->AddChild(text);
  EXPECT_EQ(text->GetText(), str()) << "no graphic yet";
  // Before CreateText there is nothing to hold a string, so this text is dropped and not kept for
  // later.
  text->SetText(str("ignored"));
  EXPECT_EQ(text->GetText(), str());
  text->CreateText(str("WWWW"), 120, 44, 0, "fonts/default.mvec", 30, TColor(1, 1, 1, 1));
  text->SetText(str("MMMM"));
  EXPECT_EQ(text->GetText(), str("MMMM"));
  // The position is written straight into the matrix and mPos, leaving the anchor shift to Draw.
  // Half of 120 by 44 is 60 by 22, so mTextRect starts at (240, 178), while GetTextRect still
  // answers from the unshifted (300, 200).
  text->mAnchor = 8;
  text->mDrawSpec.mMatrix.m[2][0] = 300;
  text->mDrawSpec.mMatrix.m[2][1] = 200;
  text->mPos = TVec2(300, 200);
  Draw([&] { text->Draw(1.0f, TDrawSpec(), -1); });
  EXPECT_TRUE(SameRect(text->mTextRect, TRect(240, 178, 360, 222))) << Text(text->mTextRect);
  TRect rect;
  text->GetTextRect(&rect);
  EXPECT_TRUE(SameRect(rect, TRect(300, 200, 420, 244))) << Text(rect);
  // The text is drawn inside the shifted box and nowhere else.
  int inside = 0;
  int outside = 0;
  for (uint32_t y = 150; y < 260; ++y)
    for (uint32_t x = 200; x < 320; ++x) {
      if (Pixel(x, y) == kBlack) continue;
      (x >= 240 && x < 360 && y >= 178 && y < 222 ? inside : outside)++;
    }
  // Requiring some lit pixels inside keeps the check for none outside from passing on an empty
  // picture.
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);

  // Each anchor code's shift uses the box's width and height, halves
  // truncated.
  text->CreateText(str("x"), 121, 45, 0, "fonts/default.mvec", 20, TColor(1, 1, 1, 1));
  // Unlike SetSpritePos, the far edges here subtract the full size, not the size less one: code 1
  // shifts by -121. The odd sizes show the truncation, 121 / 2 = 60 and 45 / 2 = 22. Code 11 is
  // not in the table and shifts nothing.
  const struct {
    int anchor;
    int dx, dy;
  } shifts[] = {{0, 0, 0},    {1, -121, 0},   {2, 0, -45},  {3, -121, -45}, {4, 0, -22},
                {5, -121, -22}, {6, -60, 0},  {7, -60, -45}, {8, -60, -22}, {11, 0, 0}};
  for (const auto& s : shifts) {
    text->mAnchor = s.anchor;
    Draw([&] { text->Draw(1.0f, TDrawSpec(), -1); });
    EXPECT_TRUE(SameRect(text->mTextRect, TRect(300 + s.dx, 200 + s.dy, 421 + s.dx, 245 + s.dy)))
        << s.anchor << ": " << Text(text->mTextRect);
  }
  // Hidden: nothing is drawn, not even the box.
  text->mTextRect = TRect();
  // The rectangle was cleared just before, so one left from the last visible draw cannot be
  // mistaken for a new one.
  text->SetVisible(false);
  Draw([&] { text->Draw(1.0f, TDrawSpec(), -1); });
  EXPECT_TRUE(SameRect(text->mTextRect, TRect()));
}

TEST_F(WeddingSprite, TypeIdentityAndCasts) {
  std::shared_ptr<TSprite> sprite = TWeddingSprite::Create(1);
  std::shared_ptr<TSprite> animated = TWeddingAnimSprite::Create(2);
  std::shared_ptr<TSprite> state = TWeddingStateAnim::Create(3);
  std::shared_ptr<TSprite> text = TWeddingText::Create(4);
  EXPECT_EQ(sprite->mLayer, 1);
  EXPECT_EQ(text->mLayer, 4);
  // The flags are the expected kinds, derived ones included: a state animation is also an animated
  // sprite, and a text is also a still sprite. The last flag is the CV40 animated sprite, which
  // both animated classes must answer to and the still ones must not.
  const struct {
    std::shared_ptr<TSprite> object;
    const char* name;
    bool sprite, animated, state, text, legacy;
  } cases[] = {
      {sprite, "TWeddingSprite", true, false, false, false, false},
      {animated, "TWeddingAnimSprite", false, true, false, false, true},
      {state, "TWeddingStateAnim", false, true, true, false, true},
      {text, "TWeddingText", true, false, false, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.object->GetTypeName(), c.name);
    EXPECT_TRUE(c.object->IsKindOf(TSprite::ClassId())) << c.name;
    EXPECT_EQ(c.object->IsKindOf(TWeddingSprite::ClassId()), c.sprite) << c.name;
    EXPECT_EQ(c.object->IsKindOf(TWeddingAnimSprite::ClassId()), c.animated) << c.name;
    EXPECT_EQ(c.object->IsKindOf(TWeddingStateAnim::ClassId()), c.state) << c.name;
    EXPECT_EQ(c.object->IsKindOf(TWeddingText::ClassId()), c.text) << c.name;
    EXPECT_EQ(c.object->IsKindOf(CV40::TAnimatedSprite40::ClassId()), c.legacy) << c.name;
    // _IsKindOf and GetCast are asked the same questions as IsKindOf, so the ways of testing a
    // type cannot drift apart.
    EXPECT_EQ(c.object->_IsKindOf(TWeddingSprite::ClassId()), c.sprite) << c.name;
    EXPECT_EQ(c.object->GetCast<TWeddingSprite>() != nullptr, c.sprite) << c.name;
    EXPECT_EQ(c.object->GetCast<TWeddingStateAnim>() != nullptr, c.state) << c.name;
    EXPECT_EQ(c.object->GetCast<TWeddingText>() != nullptr, c.text) << c.name;
    // A cast that succeeds must hand back the same object, so the pointer is compared after
    // converting it to the base again.
    if (auto cast = c.object->GetCast<TWeddingAnimSprite>()) {
      EXPECT_EQ(static_cast<TSprite*>(cast.get()), c.object.get()) << c.name;
    }
  }
  EXPECT_NE(TWeddingSprite::ClassId(), TWeddingText::ClassId());
  EXPECT_NE(TWeddingAnimSprite::ClassId(), TWeddingStateAnim::ClassId());
}

}  // namespace
