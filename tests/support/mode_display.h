// A display with no screen behind it that holds whatever mode it was last
// given, so that device rectangles have a size in tests and benchmarks.
#pragma once

#include <cstdint>

#include "core/display.h"

namespace jxtest {

class TModeDisplay : public CV52::TDisplay {
 public:
  TModeDisplay() = default;
  explicit TModeDisplay(const CV52::TDisplayMode& mode) : mMode(mode) {}
  // A mode that fills a device of that many pixels.
  TModeDisplay(uint32_t width, uint32_t height) {
    mMode.width = mMode.deviceWidth = width;
    mMode.height = mMode.deviceHeight = height;
  }
  bool SetDisplayMode(const CV52::TDisplayMode& mode) override {
    mMode = mode;
    return true;
  }
  CV52::TDisplayMode GetDisplayMode() override { return mMode; }
  void Redraw() override {}
  CV52::TDisplayMode mMode;
};

}  // namespace jxtest
