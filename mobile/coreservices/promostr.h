// The engine string of a standard string's bytes, as the promotion code
// turns the text of its JSON files and manifests into engine strings: every
// byte is kept, a zero byte too.
//
// Configuration read: none.
#pragma once

#include <string>

#include "base/str.h"

namespace promo {

inline CV52::str Str(const std::string& s) { return CV52::str(s.data(), static_cast<unsigned long>(s.size())); }

}  // namespace promo
