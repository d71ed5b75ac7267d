#include "core/display.h"

#include "core/platformservices.h"

namespace CV52 {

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
