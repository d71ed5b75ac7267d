// JPEG 2000 files (".jp2" and raw codestreams) come with content and are
// read through the engine's files. A file the loader accepts gives exactly
// the pixels its size says, within the caps; anything else is refused
// without reading or writing outside a buffer.
#include "word_decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return jxfuzz::RunWordDecoder("fuzz.jp2", &CV52::EzJp2LoadImage, false, data, size);
}
