/*
 * Reduces each sprite to one integer point and orders a list back to front by comparing those
 * points. Sort measures the whole list first, then moves sprites and points in step, while the
 * call operator measures its two sprites afresh. List entries must not be null.
 */
#include "gameplay/depthsorter.h"

#include <cstdlib>

#include "shell/handheldplatform.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingstateanim.h"

SDepthSorter::SDepthSorter() : mYOffset(TUnit(40)), mYThreshold(TUnit(10)) {}

CV52::TPoint SDepthSorter::DepthPoint(CV52::TSprite* sprite) const {
  if (auto* figure = dynamic_cast<TWeddingStateAnim*>(sprite)) {
    CV52::TPoint point(static_cast<int32_t>(figure->mPos.x), static_cast<int32_t>(figure->mPos.y));
    if (auto* guest = dynamic_cast<TWeddingGuest*>(figure); guest && guest->mLevel)
      if (guest->mLevel->GetScoreTable().IsOneOfCouples(guest)) point.y += mYOffset;
    return point;
  }
  const CV52::TDrawSpec origin(CV52::TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0);
  const CV52::TRect r = sprite->GetRect(origin, -1);
  // Only the width and height are scaled, not the corner: with left 100, right 200 and a scale of
  // 0.5 the box ends at 150, so x is 125.
  const double s = CV52::THandheldPlatform::GetDrawScale();
  const int32_t scaledRight = static_cast<int32_t>(r.left + s * (r.right - r.left));
  const int32_t x = static_cast<int32_t>((r.left + scaledRight) * 0.5);
  const int32_t y = static_cast<int32_t>(r.top + (r.bottom - r.top) * s);
  return CV52::TPoint(x, y);
}

bool SDepthSorter::Before(const CV52::TPoint& a, const CV52::TPoint& b) const {
  // With a threshold of 10, (20, 6) goes before (30, 0) and (10, 12) before (20, 6), yet (30, 0)
  // goes before (10, 12).
  if (std::abs(a.y - b.y) < mYThreshold) return a.x < b.x;
  return a.y < b.y;
}

bool SDepthSorter::operator()(CV52::TSprite* a, CV52::TSprite* b) const {
  return Before(DepthPoint(a), DepthPoint(b));
}

void SDepthSorter::Sort(std::vector<CV52::TSprite*>& list) const {
  // The points once per sprite, not once per comparison.
  std::vector<CV52::TPoint>& points = mPoints;
  points.clear();
  for (CV52::TSprite* sprite : list) points.push_back(DepthPoint(sprite));
  for (size_t i = 1; i < list.size(); ++i) {
    for (size_t j = i; j > 0 && Before(points[j], points[j - 1]); --j) {
      // Both arrays swap together, so points[j] stays the point of list[j].
      std::swap(points[j], points[j - 1]);
      std::swap(list[j], list[j - 1]);
    }
  }
}
