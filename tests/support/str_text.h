// A string's text as a std::string, every byte of it, for comparing.
#pragma once

#include <cstddef>
#include <string>

#include "base/str.h"

namespace jxtest {

inline std::string S(const CV52::str& s) { return std::string(s.get_utf8(), static_cast<size_t>(s.bytes())); }

}  // namespace jxtest
