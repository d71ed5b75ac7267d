// Identifiers made from the machine, the wall clock and the C library's
// generator (seeding and install identifiers).
#pragma once

#include "base/str.h"

namespace CV52 {

// Fills out[0..3]: the 64-bit hardware fingerprint (low word first; this
// platform has none, so both words are 0), the wall-clock time in seconds, and the next
// value of the C library's rand(). Each word holds a 32-bit value.
void jxGenerateGUID(long* out);

// A new GUID as 32 lowercase hexadecimal digits, words 0 to 3.
str jxGenerateGUIDStr();

}  // namespace CV52
