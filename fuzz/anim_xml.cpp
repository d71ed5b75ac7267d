// Reads bytes as an XML animation description with both readers: the
// engine's (TinyXML) and the older interface's (the CV34 reader, from a
// memory file), with Lua allowed and refused and the old script read.
#include <cstddef>
#include <cstdint>

#include "compat/cv40/animation_readers40.h"
#include "core/anim/animation_readers.h"
#include "core/file/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int pass = 0; pass < 2; ++pass) {
    CV52::TAnimationDescription out;
    CV52::TAnimationReadOptions options;
    options.mName = CV52::str("fuzz.xml");
    options.mAllowLua = pass == 0;
    options.mReadOldScript = pass == 1;
    CV52::jxParseAnimationXml(reinterpret_cast<const char*>(data), size, out, options);
  }
  CV52::TFile::AddMemoryFile(CV52::str("fuzz.xml"), data, static_cast<unsigned long>(size));
  CV52::TAnimationDescription old;
  CV52::TAnimationReadOptions options;
  options.mName = CV52::str("fuzz.xml");
  CV40::jxParseAnimationXml40(CV52::str("fuzz.xml"), old, options);
  CV52::TFile::AddMemoryFile(CV52::str("fuzz.xml"), nullptr, 0);
  return 0;
}
