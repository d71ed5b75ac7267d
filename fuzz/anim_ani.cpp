// Reads bytes as a ".ani" animation description, with and without the old
// script field and with Lua allowed and refused.
#include <cstddef>
#include <cstdint>

#include "core/anim/animation_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int pass = 0; pass < 2; ++pass) {
    CV52::TAnimationDescription out;
    CV52::TAnimationReadOptions options;
    options.mName = CV52::str("fuzz.ani");
    options.mAllowLua = pass == 0;
    options.mReadOldScript = pass == 1;
    CV52::jxParseAnimationAni(data, size, out, options);
  }
  return 0;
}
