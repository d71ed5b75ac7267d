/*
 * Builds a fixed set of child sprites once and afterwards changes only their visibility and the
 * text. The constructor makes the children, LoadObj gives them pictures and places, and SetGuest
 * then toggles icons and spreads from the guest's bonus flags. Three things share one index k:
 * icon, spread and bonus kind k + 1 belong together, so reordering one means reordering all.
 */
#include "gameplay/guestbook.h"

#include "base/color.h"
#include "base/math.h"
#include "core/texture/texture.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtext.h"

using CV52::str;

namespace {

constexpr const char* kIconImages[TGuestBook::kItems] = {"ui/item_appetizer", "ui/item_dinner", "ui/item_cake",
                                                         "objects/item_gift"};
// The bonus flag of the item under icon k is item kind k + 1.
constexpr int kFirstItemKind = 1;

}  // namespace

TGuestBook::TGuestBook(int layer) : TWeddingSprite(layer) {
  mComment = TWeddingText::Create(0);
  mBook = TWeddingSprite::Create(0);
  for (int k = 0; k < kItems; ++k) {
    mItemIcons[k] = TWeddingSprite::Create(0);
    mGreenSpreads[k] = TWeddingSprite::Create(0);
  }
  mSpare = TWeddingSprite::Create(0);
  mHeart = TWeddingSprite::Create(0);
}

TGuestBook::~TGuestBook() = default;

std::shared_ptr<TGuestBook> TGuestBook::Create(int layer) { return std::make_shared<TGuestBook>(layer); }

void TGuestBook::LoadObj(int itemsShown) {
  mItemsShown = itemsShown;

  mBook->SetTexture(CV52::TTexture::Get(str("ui/guestbk")));
  AddChild(mBook);
  mBook->SetSpritePos(static_cast<float>(TUnit(0)), static_cast<float>(TUnit(0)), -1);

  // The width is what remains of the book to the right of the text's 60-unit margin, so the book
  // needs its texture before this line.
  mComment->CreateText(str("Welcome!"), mBook->GetSpriteWidth() - TUnit(60), TUnit(84), 0, "fonts/vagrounded.mvec",
                       TUnit(14), CV52::TColor(0, 0, 0, 1));
  AddChild(mComment);
  mComment->SetSpritePos(static_cast<float>(TUnit(60)), static_cast<float>(TUnit(50)), -1);

  for (int k = 0; k < kItems; ++k) {
    mItemIcons[k]->SetTexture(CV52::TTexture::Get(str(kIconImages[k])));
    AddChild(mItemIcons[k]);
    // With 80 units between them the icons stand at x = 60, 140, 220 and 300.
    mItemIcons[k]->SetSpritePos(static_cast<float>(TUnit(60) + k * TUnit(80)), static_cast<float>(TUnit(134)), -1);
  }

  const float markX = static_cast<float>(TUnit(60));
  const float markY = static_cast<float>(TUnit(60) + TUnit(134));
  mSpare->SetSpritePos(markX, markY, -1);
  AddChild(mSpare);
  mSpare->SetVisible(false);
  mHeart->SetTexture(CV52::TTexture::Get(str("ui/heart")));
  AddChild(mHeart);
  mHeart->SetSpritePos(markX, markY, -1);
  mHeart->SetVisible(false);

  for (int k = 0; k < kItems; ++k) {
    mGreenSpreads[k]->SetTexture(CV52::TTexture::Get(str("ui/greenSpread")));
    AddChild(mGreenSpreads[k]);
    CV52::TRect icon;
    // The spread copies the icon's corner, so the icons must already be placed.
    mItemIcons[k]->GetSpriteRect(&icon, 0);
    mGreenSpreads[k]->SetSpritePos(static_cast<float>(icon.left), static_cast<float>(icon.top), -1);
  }
}

void TGuestBook::SetGuest(TWeddingGuest* guest) {
  if (guest) {
    for (int k = 0; k < kItems; ++k) {
      // With mItemsShown at 2, icons 0 and 1 show and 2 and 3 hide; the spreads follow the bonus
      // flags alone, whatever that count is.
      mItemIcons[k]->SetVisible(k < mItemsShown);
      mGreenSpreads[k]->SetVisible(guest->HasBonus(kFirstItemKind + k));
    }
  } else {
    SetComment(str());
    mSpare->SetVisible(false);
    for (const auto& icon : mItemIcons) icon->SetVisible(false);
  }
  mGuest = guest;
}

void TGuestBook::SetComment(str text) { mComment->SetText(text); }
