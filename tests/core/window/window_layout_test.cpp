#include <gtest/gtest.h>

#include "core/window/window_support.h"

namespace jxtest {
namespace {

using WindowLayout = WindowFixture;

const int kCenter = 80000;
const int kMax = 160000;

TEST_F(WindowLayout, TheWorkedValuesForAParent480Wide) {
  const struct {
    int x, w, align, left, width;
  } kCases[] = {
      {kCenter, 100, 0, 190, 100},       {kCenter + 20, 100, 0, 210, 100},      {kMax - 50, 40, 0, 430, 40},
      {10, kMax - 20, 0, 10, 450},       {0, kMax, 0, 0, 480},                  {kCenter, kMax - 40, 0, 20, 440},
      {kCenter + 10, kMax - 40, 0, 40, 420}, {kCenter - 10, kMax - 40, 0, 20, 420}, {kMax - 100, kMax - 10, 0, 380, 90},
      {300, -100, 0, 200, 100},          {kMax - 20, -100, 0, 360, 100},        {kCenter, -100, 0, 90, 100},
      {kCenter, 101, 0, 189, 101},       {240, 100, 1, 190, 100},               {470, 100, 2, 370, 100},
      {kMax - 10, 100, 2, 370, 100},
      // A negative far-edge size with an absolute position: as the positive one.
      {10, -(kMax - 20), 0, 10, 450},
  };
  TWindow parent;
  parent.SetWindowSize(480, 320);
  TWindow* child = new TWindow();
  parent.AdoptChild(child, false);
  for (const auto& c : kCases) {
    int pos = c.x;
    int size = c.w;
    child->FixSize(&pos, &size, &TWindow::GetWindowWidth, (c.align & 1) != 0, (c.align & 2) != 0);
    EXPECT_EQ(pos, c.left) << c.x << " " << c.w << " align " << c.align;
    EXPECT_EQ(size, c.width) << c.x << " " << c.w << " align " << c.align;
  }
}

}  // namespace
}  // namespace jxtest
