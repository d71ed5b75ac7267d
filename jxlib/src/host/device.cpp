/*
 * Describes the machine to the engine: its screen, model and names, its memory size, and
 * identifiers derived from its identity file. The profile starts from built-in defaults, takes
 * what uname, the host name and the JX_DEVICE_ settings supply, and ends upright. Both identifiers
 * begin with jxReadMachineId; one path hashes those bytes under a fixed key and folds eight digest
 * bytes into letters, the other hashes them with a domain under the caller's key. A failed
 * identity read gives a zero fingerprint or an empty text. The last settings text, held under a
 * lock, is the state kept between profile calls.
 */
#include "host/device.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <nettle/hmac.h>
#include <nettle/sha2.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "base/debug.h"
#include "host/uuid.h"

namespace CV52 {

namespace {

// Separates the fingerprint from every other hash of the machine identity.
// It is not a secret: it only keeps the fingerprint from being the identity.
constexpr char kFingerprintKey[] = "CV52 hardware fingerprint v1";

// The whole text must be one number: from_chars skips no spaces and takes no sign for an unsigned
// value, so " 320", "-5", "320px" and "" all fail, as does a number too large for 32 bits. `out`
// is written only on success, which lets the caller's default stand.
bool ParseCount(const char* text, uint32_t max, uint32_t* out) {
  const char* end = text + std::strlen(text);
  uint32_t value = 0;
  const auto result = std::from_chars(text, end, value);
  if (result.ec != std::errc() || result.ptr != end || value == 0 || value > max) return false;
  *out = value;
  return true;
}

bool ParseScale(const char* text, float max, float* out) {
  const char* end = text + std::strlen(text);
  float value = 0;
  // from_chars reads numbers the same way in every process locale.
  const auto result = std::from_chars(text, end, value);
  // Written as !(value > 0) so that a NaN is refused too, since every comparison with NaN is
  // false; infinity falls to the upper limit.
  if (result.ec != std::errc() || result.ptr != end || !(value > 0.0f) || value > max) return false;
  *out = value;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// HMAC-SHA-256 of one message. The key has to be set before the message is fed in, and `digest`
// must have room for all 32 bytes.
void Hmac(const uint8_t* key, size_t keyLength, const uint8_t* message, size_t length,
          uint8_t digest[SHA256_DIGEST_SIZE]) {
  struct hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, keyLength, key);
  hmac_sha256_update(&ctx, length, message);
  hmac_sha256_digest(&ctx, SHA256_DIGEST_SIZE, digest);
}

}  // namespace

TDeviceProfile jxGetDeviceProfile() {
  TDeviceProfile profile;
  struct utsname names;
  if (uname(&names) == 0) {
    profile.mSystemName = names.sysname;
    profile.mSystemVersion = names.release;
    profile.mMachine = names.machine;
  } else {
    // Only the system name has a fallback; the version and the machine text stay empty when uname
    // fails.
    profile.mSystemName = "Linux";
  }
  std::string host(HOST_NAME_MAX + 1, '\0');
  if (gethostname(host.data(), host.size()) == 0) {
    // A host name cut to fit the buffer may come without a terminator, so the last byte is forced
    // to NUL before the text is read as a C string.
    host.back() = '\0';
    profile.mName = host.c_str();
  }

  // The profile is read at several steps of a start; a rejected value is
  // reported at the first reading of the settings, not at every one.
  static std::mutex sLock;
  static std::string sLastSettings;
  std::string settings;
  // Joins the four settings into one text to compare with the last call's. The "=" or "-" mark
  // tells an empty setting from an unset one: a width of 400 alone gives "=400", "-", "-", "-",
  // one to a line. The text is never empty, so the first call always differs from the initial
  // sLastSettings and reports.
  for (const char* name : {"JX_DEVICE_WIDTH", "JX_DEVICE_HEIGHT", "JX_DEVICE_SCALE", "JX_DEVICE_MODEL"}) {
    const char* value = std::getenv(name);
    settings += value ? std::string("=") + value : std::string("-");
    settings += '\n';
  }
  bool report;
  {
    std::lock_guard<std::mutex> hold(sLock);
    // Only the latest settings are remembered, so changing them and then changing them back
    // reports again.
    report = settings != sLastSettings;
    sLastSettings = settings;
  }
  auto reject = [report](const str& line) {
    if (report) jxWriteDbg(line);
  };
  // A refused value leaves the field untouched, so the message prints the default that stays in
  // force.
  if (const char* v = std::getenv("JX_DEVICE_WIDTH"); v && !ParseCount(v, TDeviceProfile::kMaxScreenPoints,
                                                                      &profile.mScreenWidthPoints))
    reject(str::getFormatted("JX_DEVICE_WIDTH \"%s\" is not a width in points; using %u", v,
                             profile.mScreenWidthPoints));
  if (const char* v = std::getenv("JX_DEVICE_HEIGHT"); v && !ParseCount(v, TDeviceProfile::kMaxScreenPoints,
                                                                       &profile.mScreenHeightPoints))
    reject(str::getFormatted("JX_DEVICE_HEIGHT \"%s\" is not a height in points; using %u", v,
                             profile.mScreenHeightPoints));
  if (const char* v = std::getenv("JX_DEVICE_SCALE");
      v && !ParseScale(v, TDeviceProfile::kMaxScreenScale, &profile.mScreenScale))
    reject(str::getFormatted("JX_DEVICE_SCALE \"%s\" is not a screen scale; using %f", v,
                             static_cast<double>(profile.mScreenScale)));
  if (const char* v = std::getenv("JX_DEVICE_MODEL"); v) {
    if (*v)
      profile.mModel = v;
    else
      reject("JX_DEVICE_MODEL is empty; using the default model");
  }
  // The engine reads the screen's bounds as the handheld reports them
  // upright: the long side is the height.
  if (profile.mScreenWidthPoints > profile.mScreenHeightPoints)
    std::swap(profile.mScreenWidthPoints, profile.mScreenHeightPoints);
  return profile;
}

// On a false answer `id` may be untouched or partly filled, because bytes are stored as their
// digits are checked; callers must not use it then.
bool jxReadMachineId(const str& path, uint8_t id[16]) {
  const int fd = open(path.get_utf8(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    jxWriteDbg(str::getFormatted("jxReadMachineId: no machine identity in %s", path));
    return false;
  }
  // 32 digits and a newline; one byte more shows the file is longer.
  char text[34];
  size_t got = 0;
  // A read may deliver fewer bytes than asked or be interrupted by a signal, so it repeats until
  // the buffer is full or the file ends. A read error also ends the loop and leaves the verdict to
  // the length and digit checks.
  while (got < sizeof text) {
    const ssize_t n = read(fd, text + got, sizeof text - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  bool ok = got == 32 || (got == 33 && text[32] == '\n');
  for (size_t i = 0; ok && i < 32; i += 2) {
    const int hi = HexDigit(text[i]);
    const int lo = HexDigit(text[i + 1]);
    ok = hi >= 0 && lo >= 0;
    // The first digit of a pair is the high half: "a" and "f" give 10 << 4 | 15, which is 175.
    if (ok) id[i / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
  if (!ok) jxWriteDbg(str::getFormatted("jxReadMachineId: %s does not hold a machine identity", path));
  return ok;
}

bool jxGetHardwareFingerprintFrom(const str& path, int64_t& fingerprint) {
  // Cleared before anything can fail, so a false answer comes with zeros and not the caller's old
  // value.
  fingerprint = 0;
  uint8_t id[16];
  if (!jxReadMachineId(path, id)) return false;
  uint8_t digest[SHA256_DIGEST_SIZE];
  // The terminating NUL of the key text is left out of the key. Changing the key text changes
  // every fingerprint and the computer identifiers made from them.
  Hmac(reinterpret_cast<const uint8_t*>(kFingerprintKey), sizeof kFingerprintKey - 1, id, sizeof id, digest);
  uint64_t value = 0;
  // Assembled by shifts, so the number is the same on any byte order: digest bytes 1, 2 and then
  // six zeros give 0x0201.
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(digest[i]) << (8 * i);
  fingerprint = static_cast<int64_t>(value);
  return true;
}

bool GetHardwareFingerprint(int64_t& fingerprint) {
  return jxGetHardwareFingerprintFrom(str(kMachineIdPath), fingerprint);
}

// Each byte is XORed with its right-hand neighbour, the last with the first, and each result gives
// two characters: its low five bits pick one from code 64 up, its high three bits one from code 66
// + i up. At i = 0 a result of 0xA3 gives 64 + 3, "C", and 66 + 5, "G". A zero fingerprint gives
// "@B@C@D@E@F@G@H@I".
str jxComputerIdFromFingerprint(int64_t fingerprint) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(fingerprint) >> (8 * i));
  // The top two bytes of the fingerprint are replaced by copies of bytes 3 and 4, so only its low
  // 48 bits affect the identifier.
  b[6] = b[3];
  b[7] = b[4];
  str id;
  for (int i = 0; i < 8; ++i) {
    const int j = (i + 1) % 8;
    id += 64 + ((b[i] ^ b[j]) & 31);
    id += 66 + i + (((b[j] ^ b[i]) & 224) >> 5);
  }
  return id;
}

str jxGetComputerId() {
  int64_t fingerprint = 0;
  // The result can be ignored because a failure leaves the fingerprint at zero, which still makes
  // a full-length identifier.
  GetHardwareFingerprint(fingerprint);
  return jxComputerIdFromFingerprint(fingerprint);
}

bool jxGetPhysicalMemoryBytes(uint64_t* bytes) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) {
    jxWriteDbg("jxGetPhysicalMemoryBytes: the system gives no physical memory size");
    return false;
  }
  const uint64_t count = static_cast<uint64_t>(pages);
  const uint64_t size = static_cast<uint64_t>(pageSize);
  // Tested by division before multiplying, since the product itself would wrap unnoticed. With
  // 4096-byte pages, counts up to 2^52 - 1 pass.
  if (count > UINT64_MAX / size) {
    jxWriteDbg("jxGetPhysicalMemoryBytes: the system's physical memory size does not fit in 64 bits");
    return false;
  }
  *bytes = count * size;
  return true;
}

str jxGetDeviceIdentifier(const str& domain, const str& key, const str& machineIdPath) {
  uint8_t id[16];
  if (!jxReadMachineId(machineIdPath, id)) {
    jxWriteDbg(str::getFormatted("jxGetDeviceIdentifier: no device identifier for %s", domain));
    return str();
  }
  // The domain and the identity, with a NUL between so that no two different
  // domains give the same message.
  std::string message(domain.get_utf8(), static_cast<size_t>(domain.bytes()));
  message.push_back('\0');
  message.append(reinterpret_cast<const char*>(id), sizeof id);
  uint8_t digest[SHA256_DIGEST_SIZE];
  // Here the maker's key is the HMAC key and the identity is part of the message, the reverse of
  // neither being visible in the result: a change to the key, the domain or the machine gives
  // another digest.
  Hmac(reinterpret_cast<const uint8_t*>(key.get_utf8()), static_cast<size_t>(key.bytes()),
       reinterpret_cast<const uint8_t*>(message.data()), message.size(), digest);
  return jxFormatUUIDBytes(digest);
}

}  // namespace CV52
