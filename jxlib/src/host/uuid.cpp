/*
 * Draws sixteen bytes from the kernel, stamps the version and variant bits into them and prints
 * them as a UUID.
 */
#include "host/uuid.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "base/debug.h"

namespace CV52 {

namespace {

bool ReadDevURandom(uint8_t* out, size_t n) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  return got == n;
}

// When getrandom stops short, the device fills the whole buffer again from its start, so a partial
// result is never passed off as complete.
bool RandomBytes(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  // Kernels and sandboxes without the call still have the device.
  return got == n || ReadDevURandom(out, n);
}

}  // namespace

str jxFormatUUIDBytes(const uint8_t bytes[16]) {
  static const char kHex[] = "0123456789ABCDEF";
  str out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, two digits to a byte, which gives 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0x0F];
  }
  return out;
}

str jxCreateUUIDString() {
  uint8_t bytes[16];
  if (!RandomBytes(bytes, sizeof bytes)) {
    jxWriteDbg("jxCreateUUIDString: no random bytes from the kernel; no identifier made");
    return str();
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
  // The top two bits become 10, so 0xFF turns into 0xBF and the fourth group starts with 8, 9, A
  // or B.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
  return jxFormatUUIDBytes(bytes);
}

}  // namespace CV52
