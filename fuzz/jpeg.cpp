// JPEG files come with content and downloads and are read through the
// engine's files; files that end early decode with what they hold. A file
// the loader accepts gives exactly the pixels its size says, within the
// caps; anything else is refused without reading or writing outside a
// buffer.
#include "word_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return jxfuzz::RunWordDecoder("fuzz.jpg", &CV52::EzJpegLoadImage, true, data, size);
}
