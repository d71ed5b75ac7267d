/*
 * Centres the game's picture in the device area and forwards display creation, teardown and GL
 * context calls to the display held in the engine's service slot. With no display, the context
 * calls do nothing.
 */
#include "core/display.h"

#include "core/platformservices.h"

namespace CV52 {

namespace {

int32_t MarginOf(uint32_t device, uint32_t size) {
  const int64_t d = static_cast<int32_t>(device);
  // The subtraction is 64-bit, so extreme sizes cannot overflow. Device 1024 with size 960 gives
  // 32; swapped, -32.
  if (d <= 0) return 0;
  return static_cast<int32_t>((d - static_cast<int32_t>(size)) / 2);
}

}  // namespace

TPoint jxLetterboxMargin(const TDisplayMode& mode) {
  return TPoint(MarginOf(mode.deviceWidth, mode.width), MarginOf(mode.deviceHeight, mode.height));
}

TDisplay* TDisplay::CreateInstance() {
  TServiceSlot<TDisplay>& slot = TEngineServices::Get().mDisplay;
  if (TDisplay* display = slot.Get()) return display;
  return slot.Own(std::unique_ptr<TDisplay>(TEngineServices::Get().GetPlatformServices().CreateDisplay()));
}

void TDisplay::DestroyInstance() { TEngineServices::Get().mDisplay.Destroy(); }

void TDisplay::MakeGLContextCurrent() {
  if (TDisplay* display = GetInstance()) display->MakeContextCurrent();
}

void TDisplay::ReleaseCurrentGLContext() {
  if (TDisplay* display = GetInstance()) display->ReleaseContext();
}

}  // namespace CV52
