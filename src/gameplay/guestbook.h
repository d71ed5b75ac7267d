// The guest book panel of a level: the four served items (appetizer,
// dinner, cake, gift) as icons in a row under a line of text, each icon
// with a green spread once the guest shown has received that item. The
// delivered items are the guest's bonus flags of item kinds 1 to 4.
//
// Built once by LoadObj with the number of item icons the level shows;
// SetGuest then shows a guest's items or, without a guest, clears the
// icons and the text. Every child is on layer 0 and added in the order of
// LoadObj, so later ones draw over earlier ones.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingsprite.h"

class TWeddingGuest;
class TWeddingText;

class TGuestBook : public TWeddingSprite {
 public:
  static constexpr int kItems = 4;

  explicit TGuestBook(int layer = 0);
  ~TGuestBook() override;

  JX_CLASS_IDENTITY(TGuestBook, TWeddingSprite)

  static std::shared_ptr<TGuestBook> Create(int layer);

  // Lays out the book, the comment ("Welcome!"), the item icons with their
  // spreads, and the hidden spare sprite and heart; the first `itemsShown`
  // icons are the ones a guest shows.
  void LoadObj(int itemsShown);
  // With a guest: the first items-shown icons show (the others do not) and
  // each spread shows exactly when the guest has received its item. Without
  // one: the comment empties and the icons and the spare sprite hide; the
  // spreads stay as they were. The guest is not owned.
  void SetGuest(TWeddingGuest* guest);
  void SetComment(CV52::str text);

  TWeddingGuest* mGuest = nullptr;
  std::shared_ptr<TWeddingText> mComment;
  std::shared_ptr<TWeddingSprite> mBook;
  // Appetizer, dinner, cake, gift.
  std::array<std::shared_ptr<TWeddingSprite>, kItems> mItemIcons;
  std::array<std::shared_ptr<TWeddingSprite>, kItems> mGreenSpreads;
  std::shared_ptr<TWeddingSprite> mSpare;
  std::shared_ptr<TWeddingSprite> mHeart;
  int32_t mItemsShown = 0;
};
