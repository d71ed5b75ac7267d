// Reports of content failures that would otherwise repeat: a picture a
// window asks for at every screen, a string table read again. The first
// report under a key writes its line; later ones under the same key write
// nothing, until TEngineServices::Reset forgets them.
#pragma once

#include "base/str.h"

namespace CV52 {

// True the first time a key is asked about (the key is then kept), false
// after; for a line that costs something to put together.
bool jxFirstReport(const str& key);
// Writes `text` with jxWriteDbg unless a line was written under `key`
// before; true when it wrote.
bool jxWriteDbgOnce(const str& key, const str& text);

}  // namespace CV52
