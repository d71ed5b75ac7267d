// Reads bytes as an ".anm" animation description with the engine's reader
// and the older interface's (script filter and default script).
#include <cstddef>
#include <cstdint>

#include "compat/cv40/animation_readers40.h"
#include "core/anim/animation_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CV52::TAnimationReadOptions options;
  options.mName = CV52::str("fuzz.anm");
  CV52::TAnimationDescription out;
  CV52::jxParseAnimationAnm(data, size, out, options);
  options.mAllowLua = false;
  CV52::TAnimationDescription old;
  CV40::jxParseAnimationAnm40(data, size, old, options);
  return 0;
}
