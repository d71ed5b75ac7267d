/*
 * Ties a chair to its table and seat and manages the checkmark and the favour shown with it. The
 * favour is added to the chair's parent, not to the chair, so the chair must take it away itself.
 */
#include "gameplay/weddingchair.h"

#include "core/texture/texture.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"

TWeddingChair::TWeddingChair(int layer) : TWeddingObject(layer) { mObjectType = kObjectType; }

// Without this the favour would stay among its parent's children after the chair is gone.
TWeddingChair::~TWeddingChair() { RemoveItemFavor(); }

std::shared_ptr<TWeddingChair> TWeddingChair::Create(int layer) { return std::make_shared<TWeddingChair>(layer); }

void TWeddingChair::LoadObj(TWeddingTable* table, int seat, const CV52::str& image) {
  mTable = table;
  mSeat = seat;
  SetTexture(CV52::TTexture::Get(image));
}

void TWeddingChair::ChangeTexture(const CV52::str& image) { SetTexture(CV52::TTexture::Get(image)); }

void TWeddingChair::GetChairRect(CV52::TRect* out) {
  GetSpriteRect(out, -1);
  if (!mTable) return;
  CV52::TRect table;
  mTable->GetSpriteRect(&table, 0);
  out->left += table.left;
  // Both sides move by the table's left edge, which keeps the width: 10 to 50 at a table starting
  // at 100 becomes 110 to 150.
  out->right += table.left;
  out->top += table.top;
  out->bottom += table.top;
}

void TWeddingChair::ResetCheckmark(CV52::TSprite* newParent, float x, float y) {
  if (!newParent) return;
  const std::shared_ptr<TWeddingStateAnim> mark = mCheckmark;
  RemoveChild(mark);
  newParent->AddChild(mark);
  mark->SetSpritePos(x, y, -1);
}

void TWeddingChair::SetItemFavor(std::shared_ptr<TWeddingObject> favour) {
  mFavour = std::move(favour);
  // A null favour just clears the member.
  if (!mFavour) return;
  if (mParent) mParent->AddChild(mFavour);
  const float half = static_cast<float>(GetSpriteWidth()) * 0.5f;
  mFavour->SetSpritePos(mPos.x + half, half, -1);
}

void TWeddingChair::RemoveItemFavor() {
  if (!mFavour) return;
  // Asks the favour for its parent, since that need not be the chair's present one, and detaches
  // it before the reference is dropped.
  if (mFavour->mParent) mFavour->mParent->RemoveChild(mFavour);
  mFavour.reset();
}
