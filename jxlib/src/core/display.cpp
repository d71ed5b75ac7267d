#include "core/display.h"

namespace CV52 {

TDisplay* TDisplay::msInstance = nullptr;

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
