// The guest book panel against guests made as the level makes them: its
// layout in design units at a whole and a fractional device scale, which
// icons and green spreads a guest shows by the number of items shown and
// its delivered-item flags, and what clearing the guest leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text_graphic.h"
#include "core/texture/texture.h"
#include "game/gameplay/weddingguest_fixture.h"
#include "gameplay/guestbook.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtext.h"
#include "support/image_encoders.h"
#include "support/mvec_writer.h"

namespace {

using namespace CV52;

// The comment's text box is expected to fill what is left of this width to the right of its own
// left edge: 400 - 60 = 340 at scale 1, 400 - 62 = 338 at scale 1.04.
constexpr int kBookWidth = 400;

// A pair lets one EXPECT_EQ check both coordinates and print both when it fails.
std::pair<int, int> Pos(TWeddingSprite& sprite) {
  const TPoint at = sprite.GetSpritePos();
  return {at.x, at.y};
}

class GuestBook : public guesttest::GuestTest {
 protected:
  void WriteFiles() override {
    // The base fixture's files go in first and the book's pictures and font are added to them; the
    // gift icon's picture, objects/item_gift, is not among those added here.
    guesttest::GuestTest::WriteFiles();
    Put("ui/guestbk.png", jxtestimg::SolidPng(kBookWidth, 300, 0xFFFFFFFF));
    for (const char* name : {"ui/item_appetizer", "ui/item_dinner", "ui/item_cake"})
      Put(std::string(name) + ".png", jxtestimg::SolidPng(50, 40, 0x0000FFFF));
    Put("ui/heart.png", jxtestimg::SolidPng(20, 18, 0xFF0000FF));
    Put("ui/greenSpread.png", jxtestimg::SolidPng(60, 50, 0x00FF00FF));
    std::vector<jxtest::TMvecGlyph> glyphs;
    // One square glyph for each code from 'A' (65) to 'z' (122), so both letter cases and the
    // signs between them; digits, the space and '!' get none. The tests read back the text and its
    // settings, not drawn letters.
    for (uint32_t c = 'A'; c <= 'z'; ++c) glyphs.push_back(jxtest::SquareGlyph(c, 20));
    Put("fonts/vagrounded.mvec", jxtest::AsString(jxtest::MvecFile(glyphs)));
  }

  // A book on layer 3, which the layout test checks, loaded but with no guest set yet.
  static std::shared_ptr<TGuestBook> Loaded(int itemsShown) {
    auto book = TGuestBook::Create(3);
    book->LoadObj(itemsShown);
    return book;
  }
  // One digit per sprite in array order, appetizer, dinner, cake, gift: "1100" means that only the
  // first two show. A template, so that it takes the icons and the spreads whatever their element
  // types are.
  template <class Sprites>
  static std::string Visible(const Sprites& sprites) {
    std::string shown;
    for (const auto& s : sprites) shown += s->mVisible ? '1' : '0';
    return shown;
  }
};

// The sizes in the second row come from the first by the scale: 14 x 1.04 = 14.56 gives a text
// size of 15, and 84 x 1.04 = 87.36 a text height of 87.
TEST_F(GuestBook, LaysOutEachLengthInDesignUnits) {
  const struct {
    float deviceScale;
    int commentX, commentY, iconY, markY, textHeight, textSize;
    int iconX[TGuestBook::kItems];
  } cases[] = {
      {1.0f, 60, 50, 134, 194, 84, 14, {60, 140, 220, 300}},
      // Each length rounded on its own before the sums: 62 + 139, not 202;
      // 62 + k x 83, not the rounded 62.4 + k x 83.2.
      {1.04f, 62, 52, 139, 201, 87, 15, {62, 145, 228, 311}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("device scale " + std::to_string(c.deviceScale));
    // The scale is set before the book is made and loaded, so that the whole layout is worked out
    // at it.
    SetScales(c.deviceScale, 1.0f);
    auto book = Loaded(4);
    EXPECT_EQ(book->mLayer, 3);
    // Every child on layer 0, in the order they were added.
    std::vector<TSprite*> order = {book->mBook.get(), book->mComment.get()};
    for (const auto& icon : book->mItemIcons) order.push_back(icon.get());
    order.push_back(book->mSpare.get());
    order.push_back(book->mHeart.get());
    for (const auto& spread : book->mGreenSpreads) order.push_back(spread.get());
    // Fatal, because the loop below indexes both lists up to the same count.
    ASSERT_EQ(book->mChildren.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(book->mChildren[i].get(), order[i]) << "child " << i;
      EXPECT_EQ(book->mChildren[i]->mLayer, 0) << "child " << i;
    }

    EXPECT_EQ(book->mBook->mTexture, TTexture::Get(str("ui/guestbk")));
    EXPECT_EQ(Pos(*book->mBook), std::make_pair(0, 0));

    EXPECT_EQ(Pos(*book->mComment), std::make_pair(c.commentX, c.commentY));
    EXPECT_EQ(book->mComment->GetText(), str("Welcome!"));
    EXPECT_FLOAT_EQ(book->mComment->mTextSize.x, static_cast<float>(kBookWidth - c.commentX));
    EXPECT_FLOAT_EQ(book->mComment->mTextSize.y, static_cast<float>(c.textHeight));
    const TTextGraphic* text = book->mComment->GetTextGraphic();
    // Fatal, because the lines below read through the pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFont(), str("fonts/vagrounded.mvec"));
    EXPECT_EQ(text->GetFlags(), 0u);
    EXPECT_EQ(text->GetRequestedLineHeight(), static_cast<uint32_t>(c.textSize));
    EXPECT_EQ(text->GetColor().red, 0.0f);
    EXPECT_EQ(text->GetColor().green, 0.0f);
    EXPECT_EQ(text->GetColor().blue, 0.0f);
    EXPECT_EQ(text->GetColor().alpha, 1.0f);

    // In the order of the item arrays, so that k picks the same item's icon, spread and expected
    // x.
    const char* images[] = {"ui/item_appetizer", "ui/item_dinner", "ui/item_cake", "objects/item_gift"};
    for (int k = 0; k < TGuestBook::kItems; ++k) {
      SCOPED_TRACE(images[k]);
      const auto& icon = book->mItemIcons[k];
      EXPECT_EQ(icon->mTexture, TTexture::Get(str(images[k])));
      EXPECT_EQ(Pos(*icon), std::make_pair(c.iconX[k], c.iconY));
      EXPECT_TRUE(icon->mVisible);
      const auto& spread = book->mGreenSpreads[k];
      EXPECT_EQ(spread->mTexture, TTexture::Get(str("ui/greenSpread")));
      TRect rect;
      // The spread is held against the rectangle its icon really has as well as against the
      // table's numbers, so the two cannot drift apart.
      icon->GetSpriteRect(&rect, 0);
      EXPECT_EQ(Pos(*spread), std::make_pair(rect.left, rect.top));
      EXPECT_EQ(Pos(*spread), std::make_pair(c.iconX[k], c.iconY));
      // Loading alone leaves all four spreads showing; they follow delivery flags only once a
      // guest is set.
      EXPECT_TRUE(spread->mVisible);
    }

    // The spare sprite and the heart share one place, and both start hidden.
    EXPECT_EQ(Pos(*book->mSpare), std::make_pair(c.commentX, c.markY));
    EXPECT_FALSE(book->mSpare->mVisible);
    EXPECT_EQ(book->mHeart->mTexture, TTexture::Get(str("ui/heart")));
    EXPECT_EQ(Pos(*book->mHeart), std::make_pair(c.commentX, c.markY));
    EXPECT_FALSE(book->mHeart->mVisible);
  }
}

// The number of items shown limits the icons only. Bonus kind k, from 1 to 4, lights spread k - 1
// even where its icon is hidden: kinds 3 and 4 with two items shown give icons "1100" and spreads
// "0011".
TEST_F(GuestBook, AGuestShowsTheFirstItemsAndEverySpreadByItsFlags) {
  const struct {
    int itemsShown;
    std::vector<int> received;  // bonus kinds set on the guest
    const char* icons;          // visible, appetizer to gift
    const char* spreads;
  } cases[] = {
      {2, {1, 2, 3, 4}, "1100", "1111"},
      {2, {3, 4}, "1100", "0011"},
      {4, {2}, "1111", "0100"},
      {4, {}, "1111", "0000"},
      {0, {1, 4}, "0000", "1001"},
      {3, {1, 3}, "1110", "1010"},
      // Kinds other than the four items change no spread.
      {4, {0, 5, 6, 10}, "1111", "0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("items shown " + std::to_string(c.itemsShown) + ", spreads " + c.spreads);
    auto book = Loaded(c.itemsShown);
    TWeddingGuest& guest = MakeGuest(3);
    // The flags must be set before SetGuest, which is when the spreads take them over.
    for (int kind : c.received) guest.SetBonus(kind, true);
    // The text and the spare sprite are moved off their loaded state ("Welcome!", hidden) first,
    // so that a SetGuest that reset either would be noticed below.
    book->SetComment(str("Table 4"));
    book->mSpare->SetVisible(true);
    book->SetGuest(&guest);
    EXPECT_EQ(Visible(book->mItemIcons), c.icons);
    EXPECT_EQ(Visible(book->mGreenSpreads), c.spreads);
    EXPECT_EQ(book->mGuest, &guest);
    // A guest leaves the text and the spare sprite alone.
    EXPECT_EQ(book->mComment->GetText(), str("Table 4"));
    EXPECT_TRUE(book->mSpare->mVisible);
  }
}

TEST_F(GuestBook, ANextGuestReplacesTheSpreadsAndClearingKeepsThem) {
  auto book = Loaded(2);
  TWeddingGuest& first = MakeGuest(3);
  first.SetBonus(1, true);
  first.SetBonus(4, true);
  TWeddingGuest& second = MakeGuest(5);
  second.SetBonus(2, true);

  book->SetGuest(&first);
  EXPECT_EQ(Visible(book->mGreenSpreads), "1001");
  book->SetGuest(&second);
  // The second guest's flags replace the first's rather than adding to them, which would give
  // "1101".
  EXPECT_EQ(Visible(book->mGreenSpreads), "0100");
  EXPECT_EQ(book->mGuest, &second);
  // A delivery shows once the book is refreshed with the guest.
  second.SetBonus(3, true);
  // Setting the same guest again has to read the flags anew; skipping the work for an unchanged
  // pointer would leave "0100" here.
  book->SetGuest(&second);
  EXPECT_EQ(Visible(book->mGreenSpreads), "0110");

  book->SetComment(str("Loves cake"));
  book->mSpare->SetVisible(true);
  // A null guest is the way to clear the book: the icons, the text and the spare sprite go, while
  // the spreads are not touched.
  book->SetGuest(nullptr);
  EXPECT_EQ(book->mGuest, nullptr);
  EXPECT_EQ(Visible(book->mItemIcons), "0000");
  EXPECT_EQ(book->mComment->GetText(), str());
  EXPECT_FALSE(book->mSpare->mVisible);
  EXPECT_EQ(Visible(book->mGreenSpreads), "0110") << "the spreads stay as they were";

  // The icons come back with the next guest.
  book->SetGuest(&first);
  // The count of two given at loading outlives the clearing, so the icons return without another
  // LoadObj.
  EXPECT_EQ(Visible(book->mItemIcons), "1100");
  EXPECT_EQ(Visible(book->mGreenSpreads), "1001");
}

TEST_F(GuestBook, IsAWeddingSpriteByItsOwnName) {
  // Held as the base type, so that the name, the kind checks and the cast are asked of a TSprite
  // and must find the real class.
  std::shared_ptr<TSprite> sprite = TGuestBook::Create(0);
  EXPECT_EQ(str(sprite->GetTypeName()), str("TGuestBook"));
  EXPECT_TRUE(sprite->IsKindOf(TGuestBook::ClassId()));
  EXPECT_TRUE(sprite->IsKindOf(TWeddingSprite::ClassId()));
  EXPECT_TRUE(sprite->IsKindOf(TSprite::ClassId()));
  // The text sprite's class is not among the book's bases, so the kind check must refuse it.
  EXPECT_FALSE(sprite->IsKindOf(TWeddingText::ClassId()));
  EXPECT_NE(sprite->GetCast<TGuestBook>(), nullptr);
  // The cast must not succeed downwards: a plain wedding sprite is no guest book.
  EXPECT_EQ(TWeddingSprite::Create(0)->GetCast<TGuestBook>(), nullptr);
  // Made, the book holds no child until it is loaded.
  EXPECT_TRUE(sprite->mChildren.empty());
}

}  // namespace
