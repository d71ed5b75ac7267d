// One chair of a guest table. It may carry a wedding favour that pays a
// bonus to the guest who sits down on it; the favour lies on the table,
// over the chair.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingobject.h"

class TWeddingTable;

class TWeddingChair : public TWeddingObject {
 public:
  static constexpr int kObjectType = 1310;

  explicit TWeddingChair(int layer = 0);
  ~TWeddingChair() override;

  JX_CLASS_IDENTITY(TWeddingChair, TWeddingObject)

  static std::shared_ptr<TWeddingChair> Create(int layer);

  void LoadObj(TWeddingTable* table, int seat, const CV52::str& image);
  void ChangeTexture(const CV52::str& image);
  // The chair's rectangle in the table's parent frame.
  void GetChairRect(CV52::TRect* out);
  // Moves the check mark out of the chair into newParent, at (x, y).
  void ResetCheckmark(CV52::TSprite* newParent, float x, float y);

  // Laid on the table at the chair's horizontal middle, half the chair's
  // width down.
  void SetItemFavor(std::shared_ptr<TWeddingObject> favour);
  void RemoveItemFavor();
  std::shared_ptr<TWeddingObject> getItemFavor() const { return mFavour; }

  int32_t mSeat = -1;
  TWeddingTable* mTable = nullptr;

 private:
  std::shared_ptr<TWeddingObject> mFavour;
};
