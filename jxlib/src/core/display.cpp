#include "core/display.h"

namespace CV52 {

TDisplay* TDisplay::msInstance = nullptr;

namespace {

int32_t MarginOf(uint32_t device, uint32_t size) {
  const int64_t d = static_cast<int32_t>(device);
  if (d <= 0) return 0;
  return static_cast<int32_t>((d - static_cast<int32_t>(size)) / 2);
}

}  // namespace

TPoint jxLetterboxMargin(const TDisplayMode& mode) {
  return TPoint(MarginOf(mode.deviceWidth, mode.width), MarginOf(mode.deviceHeight, mode.height));
}

namespace {
TDisplay* (*gFactory)() = nullptr;
}

void TDisplay::SetFactory(TDisplay* (*factory)()) { gFactory = factory; }

TDisplay* TDisplay::CreateInstance() {
  if (!msInstance && gFactory) msInstance = gFactory();
  return msInstance;
}

void TDisplay::DestroyInstance() {
  delete msInstance;
  msInstance = nullptr;
}

void TDisplay::MakeGLContextCurrent() {
  if (msInstance) msInstance->MakeContextCurrent();
}

void TDisplay::ReleaseCurrentGLContext() {
  if (msInstance) msInstance->ReleaseContext();
}

}  // namespace CV52
