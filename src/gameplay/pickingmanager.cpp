#include "gameplay/pickingmanager.h"

#include "compat/cv40/shims.h"
#include "base/color.h"

TPickingManager::TPickingManager(int32_t /*unused*/) {}

TPickingManager::~TPickingManager() = default;

void TPickingManager::Draw() {
  for (const CV52::TRect& rect : mRects) DrawBox(rect);
}

void TPickingManager::DrawBox(CV52::TRect r) {
  // Each channel a 31-bit draw over 2^31, in [0, 1).
  auto channel = [this] { return static_cast<float>(static_cast<double>(mColours.Rand32() >> 1) / 2147483648.0); };
  const float red = channel();
  const float green = channel();
  const float blue = channel();
  const CV52::TColor colour(red, green, blue, 1.0f);
  // The edges run to the right and bottom coordinates they name, not
  // through them: the fill includes its right column and bottom row, so
  // each ends one before, leaving the top and bottom edges 2 rows high and
  // the sides 1 column wide.
  auto fill = [&colour](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    CV40::TPlatform_FillRect(left, top, right - 1, bottom - 1, &colour, nullptr);
  };
  fill(r.left, r.top, r.right, r.top + 2);
  fill(r.left, r.top, r.left + 1, r.bottom);
  fill(r.right, r.top, r.right + 1, r.bottom);
  fill(r.left, r.bottom, r.right, r.bottom + 2);
}
