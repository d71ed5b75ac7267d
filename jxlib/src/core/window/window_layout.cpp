// Placement of a window from its style's numbers, in two passes: Init places
// a window whose size is known, PostChildrenInit the rest once the children
// exist. Values below 40000 are pixels; 40000 up to 120000 are relative to
// the parent's centre (kCenter is 80000); from 120000 on they are relative
// to the parent's far edge (kMax is 160000); a negative size is a size
// placed before the position instead of after it.
#include <algorithm>

#include "core/outside_number.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

namespace CV52 {

namespace {

const int kCenterBase = 80000;
const int kMaxBase = 160000;
const int kCenterFrom = 40000;
const int kMaxFrom = 120000;

bool IsCenterValue(int v) { return v >= kCenterFrom && v < kMaxFrom; }
bool IsMaxValue(int v) { return v >= kMaxFrom; }

// Both passes read the same numbers: the first says what it had to clamp
// (`say`), the second clamps alike without saying it again.
int StyleInt(TWindowStyle& style, const char* key, int fallback, bool say) {
  if (!say) return ClampToInt(style.GetNumber(str(key), fallback), -kStyleNumberLimit, kStyleNumberLimit, fallback);
  return style.GetInt(str(key), fallback, -kStyleNumberLimit, kStyleNumberLimit);
}

}  // namespace

void TWindow::SizeAndPositionFromStyle(TWindowStyle& style, bool secondPass) {
  const int frame = StyleInt(style, "coordframe", 0, !secondPass);
  if (frame & kDeviceRelative) SetFlags(mFlags | kDeviceRelative);
  SizeAndPositionFromStyle_X(style, secondPass);
  SizeAndPositionFromStyle_Y(style, secondPass);
}

void TWindow::SizeAndPositionFromStyle_X(TWindowStyle& style, bool secondPass) {
  int x = StyleInt(style, "x", 0, !secondPass);
  int w = StyleInt(style, "w", GetWindowWidth(), !secondPass);
  int align = StyleInt(style, "align", -1, !secondPass);
  if (align == -1) align = 0;
  const bool relative = w >= kMaxFrom || w < 0 || x >= kCenterFrom || (align & 3);
  if (mParent && relative && mParent->GetWindowWidth() == 0) return;
  if (!secondPass && (((align & 3) && w == 0) || (x >= kCenterFrom && w == 0))) return;
  const TExtentFn extent = (mFlags & kDeviceRelative) ? &TWindow::GetDeviceWindowWidth : &TWindow::GetWindowWidth;
  FixSize(&x, &w, extent, (align & 1) != 0, (align & 2) != 0);
  const int left = mLeft != 0 ? mLeft : x;
  if (left != mLeft) SetWindowPos(left, mTop);
  else if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
  const int width = GetWindowWidth() != 0 ? GetWindowWidth() : w;
  SetWindowSize(static_cast<unsigned>(std::max(width, 0)), static_cast<unsigned>(std::max(GetWindowHeight(), 0)));
}

void TWindow::SizeAndPositionFromStyle_Y(TWindowStyle& style, bool secondPass) {
  int y = StyleInt(style, "y", 0, !secondPass);
  int h = StyleInt(style, "h", GetWindowHeight(), !secondPass);
  // Read by the horizontal axis first, which said what it made of it.
  int align = StyleInt(style, "align", -1, false);
  if (align == -1) align = 0;
  const bool relative = h >= kMaxFrom || h < 0 || y >= kCenterFrom || (align & 12);
  if (mParent && relative && mParent->GetWindowHeight() == 0) return;
  if (!secondPass && (((align & 12) && h == 0) || (y >= kCenterFrom && h == 0))) return;
  const TExtentFn extent = (mFlags & kDeviceRelative) ? &TWindow::GetDeviceWindowHeight : &TWindow::GetWindowHeight;
  FixSize(&y, &h, extent, (align & 4) != 0, (align & 8) != 0);
  const int top = mTop != 0 ? mTop : y;
  if (top != mTop) SetWindowPos(mLeft, top);
  else if (TWindowManager* wm = TWindowManager::GetInstance()) wm->InvalidateScreen();
  const int height = GetWindowHeight() != 0 ? GetWindowHeight() : h;
  SetWindowSize(static_cast<unsigned>(std::max(GetWindowWidth(), 0)), static_cast<unsigned>(std::max(height, 0)));
}

void TWindow::FixSize(int* pos, int* size, TExtentFn extent, bool center, bool far) {
  int p = *pos;
  const int s = *size;
  if (!IsCenterValue(p)) {
    if (center) {
      if (s == 0) return;
      p -= s / 2;
    } else if (far) {
      if (s == 0) return;
      p -= s;
    }
  }
  *pos = p;
  if (!mParent) return;
  const int e = (mParent->*extent)();
  if (s >= kMaxFrom) {
    if (p >= kCenterFrom) {
      _AdjustMaxPos(pos, size, e);
      return;
    }
    *size = e + (s - kMaxBase) - p;
    return;
  }
  if (s < 0) {
    const int n = -s;
    *size = n;
    if (n < kMaxFrom) {
      if (IsMaxValue(p))
        *pos = e + (p - kMaxBase) - n;
      else if (IsCenterValue(p))
        *pos = (p - kCenterBase) + (e - n) / 2 - n;
      else
        *pos = p - n;
    } else if (p >= kCenterFrom) {
      _AdjustMaxPos(pos, size, e);
    } else {
      // An absolute position with a negative far-edge size is placed as the
      // same positive far-edge size would be.
      *size = e + (n - kMaxBase) - p;
    }
    return;
  }
  if (IsMaxValue(p))
    *pos = e + (p - kMaxBase);
  else if (IsCenterValue(p))
    *pos = (p - kCenterBase) + (e - s) / 2;
}

void TWindow::_AdjustMaxPos(int* pos, int* size, int extent) {
  const int b = *pos;
  const int c = *size - kMaxBase;
  if (IsMaxValue(b)) {
    *pos = extent + (b - kMaxBase);
    *size = extent + c - *pos;
    return;
  }
  const int d = b - kCenterBase;
  const int h = c / 2;
  if (d >= 0) {
    *pos = 2 * d - h;
    *size = extent + c - 2 * d;
  } else {
    *pos = -h;
    *size = extent + c + 2 * d;
  }
}

}  // namespace CV52
