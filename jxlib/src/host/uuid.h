// Random UUIDs in the platform's text form: 36 characters, upper-case hex in
// groups of 8-4-4-4-12 separated by dashes. The install identifier is one.
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {

// Sixteen bytes in the UUID text form, in order.
str jxFormatUUIDBytes(const uint8_t bytes[16]);

// A new random (version 4) UUID from the kernel's random source. The empty
// text, with a log line, when no random bytes can be had: an identifier that
// others might share is worse than none.
str jxCreateUUIDString();

}  // namespace CV52
