/*
 * Shows the dish bin's picture, places its check mark and tests whether a point falls on it.
 */
#include "gameplay/dishbin.h"

#include "core/texture/texture.h"
#include "gameplay/weddingstateanim.h"

TDishBin::TDishBin(int layer) : TWeddingObject(layer) {}

TDishBin::~TDishBin() = default;

std::shared_ptr<TDishBin> TDishBin::Create(int layer) { return std::make_shared<TDishBin>(layer); }

int TDishBin::OnClicked(const CV52::TPoint&) { return 0; }

void TDishBin::LoadDishBin(const CV52::str& image) { SetTexture(CV52::TTexture::Get(image)); }

void TDishBin::SetCheckmarkPos(int x, int y, int anchor) {
  // The check mark must exist before this call.
  mCheckmark->mAnchor = anchor;
  mCheckmark->SetSpritePos(static_cast<float>(x), static_cast<float>(y), anchor);
}

bool TDishBin::IsPointWithinDishBin(const CV52::TPoint& point) {
  CV52::TRect r;
  GetSpriteRect(&r, 0);
  // With left 100 and right 180, x 179 hits and 180 misses; an empty rectangle contains no point.
  return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}
