// Percent-escaping: every byte the predicate names becomes "%XX" (upper-case
// hexadecimal); all others are copied as they are.
#pragma once

#include "base/str.h"

namespace CV52 {

str jxPercentEscape(const str& text, bool (*mustEscape)(unsigned char byte));

}  // namespace CV52
