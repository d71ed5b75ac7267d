/*
 * Puts zeros, the time and a random number into four words, which the text form prints in that
 * order.
 */
#include "core/guid.h"

#include <cstdint>
#include <cstdlib>

#include "base/debug.h"
#include "host/timesource.h"

namespace CV52 {

void jxGenerateGUID(long* out) {
  if (!out) {
    jxWriteDbg("jxGenerateGUID: no output words");
    return;
  }
  out[0] = 0;
  out[1] = 0;
  // The uint32_t step drops bits above the low 32, so a wider long still holds a 32-bit value.
  out[2] = static_cast<long>(static_cast<uint32_t>(jxGetWallSeconds()));
  out[3] = static_cast<long>(static_cast<uint32_t>(std::rand()));
}

str jxGenerateGUIDStr() {
  long words[4];
  jxGenerateGUID(words);
  return str::getFormatted("%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
}

}  // namespace CV52
