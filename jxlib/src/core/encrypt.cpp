/*
 * Enciphers and deciphers stored data with Blowfish, optionally as Base64 text. A key text is
 * checked, normalised and Base64-decoded into the bytes that key the cipher, and the encrypting
 * and decrypting calls refuse to work until that has succeeded. Encrypting pads first, then
 * enciphers, then armours; decrypting goes the other way, but opens the last block first, because
 * its padding tells the plaintext size. The binary calls of TEncrypt share one last-size field,
 * which a finished call sets and a failure zeroes.
 */
#include "core/encrypt.h"

#include <nettle/blowfish.h>

#include <cstring>
#include <limits>
#include <string>

#include "base/debug.h"
#include "core/config.h"

namespace CV52 {

namespace {

// The configuration value that makes a key text count whole.
const char* const kEncryptionSwitchKey = "encryption";
const char* const kEncryptionSwitchOn = "nvhvkxsz08";

// The normalised key text: 12 digits whose last three are the zero digit.
constexpr size_t kKeyTextLength = 12;
constexpr size_t kKeyTextZeroDigits = 3;

// The key schedule reads 18 words of 4 key bytes, so no byte past the 72nd
// ever matters. The cipher library takes 8 bytes at the least.
constexpr size_t kScheduleBytes = (_BLOWFISH_ROUNDS + 2) * 4;
constexpr size_t kLibraryMinKey = BLOWFISH_MIN_KEY_SIZE;

// Every size we answer must also fit the int32 last size.
constexpr uint64_t kMaxResult = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

// Assembles the value by shifts, so the stored byte order is the same on hosts of either
// endianness.
uint32_t ReadBig(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

void WriteBig(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void DecodeGroup(uint8_t* out, const uint8_t* digits) {
  // The mask turns the value 64 of "=" into 0, so padding adds only zero bits. All three bytes are
  // written regardless: "QUI=" reads as 16, 20, 8, 0 and gives 0x41, 0x42, 0.
  const uint32_t v0 = BASE64_DECODE_TABLE[digits[0]] & 63u, v1 = BASE64_DECODE_TABLE[digits[1]] & 63u,
                 v2 = BASE64_DECODE_TABLE[digits[2]] & 63u, v3 = BASE64_DECODE_TABLE[digits[3]] & 63u;
  const uint32_t bits = (v0 << 18) | (v1 << 12) | (v2 << 6) | v3;
  out[0] = static_cast<uint8_t>(bits >> 16);
  out[1] = static_cast<uint8_t>(bits >> 8);
  out[2] = static_cast<uint8_t>(bits);
}

bool Overlap(const void* a, size_t aLength, const void* b, size_t bLength) {
  // Compares addresses as integers, since ordering pointers into unrelated buffers is not defined
  // by the language. The ranges are half-open: buffers that merely touch do not overlap.
  const auto pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
  return pa < pb + bLength && pb < pa + aLength;
}

}  // namespace

// ---------------------------------------------------------------- Base64

size_t Base64EncodeGetLength(size_t n) {
  // Rounds up by testing the remainder rather than adding 2 first, which could wrap near the top
  // of size_t. For n = 4 this is (1 + 1) * 4 = 8.
  return (n / BASE64_INPUT + (n % BASE64_INPUT != 0)) * BASE64_OUTPUT;
}

size_t Base64Encode(char* dest, const void* src, size_t n) {
  if (n == 0 || !dest || !src) return 0;
  const auto* s = static_cast<const uint8_t*>(src);
  char* d = dest;
  size_t i = 0;
  for (; i + 3 <= n; i += 3, d += 4) {
    const uint32_t bits = (static_cast<uint32_t>(s[i]) << 16) | (static_cast<uint32_t>(s[i + 1]) << 8) | s[i + 2];
    d[0] = BASE64_TABLE[bits >> 18];
    d[1] = BASE64_TABLE[(bits >> 12) & 63];
    d[2] = BASE64_TABLE[(bits >> 6) & 63];
    d[3] = BASE64_TABLE[bits & 63];
  }
  // One or two bytes are left over. One byte fills two digits and takes "==", two bytes fill three
  // digits and take "="; the missing low bits are zero.
  if (i < n) {
    const bool two = i + 1 < n;
    const uint32_t bits = (static_cast<uint32_t>(s[i]) << 16) | (two ? static_cast<uint32_t>(s[i + 1]) << 8 : 0);
    d[0] = BASE64_TABLE[bits >> 18];
    d[1] = BASE64_TABLE[(bits >> 12) & 63];
    d[2] = two ? BASE64_TABLE[(bits >> 6) & 63] : '=';
    d[3] = '=';
    d += 4;
  }
  return static_cast<size_t>(d - dest);
}

size_t Base64DecodeGetLength(size_t m) {
  return (m / BASE64_DECODE_INPUT + (m % BASE64_DECODE_INPUT != 0)) * BASE64_DECODE_OUTPUT;
}

size_t Base64Decode(void* dest, const char* text, size_t length) {
  if (length == 0 || !dest || !text) return 0;
  const auto* t = reinterpret_cast<const uint8_t*>(text);
  auto* d = static_cast<uint8_t*>(dest);
  const size_t whole = length / 4;
  // Each group writes 3 full bytes, so dest needs the length from Base64DecodeGetLength, which can
  // exceed the count returned.
  for (size_t g = 0; g < whole; ++g) DecodeGroup(d + g * 3, t + g * 4);
  // A short last group reads as if completed with "=".
  uint8_t tail[4] = {'=', '=', '=', '='};
  size_t groups = whole;
  const uint8_t* last = tail;
  if (length % 4 != 0) {
    std::memcpy(tail, t + whole * 4, length % 4);
    DecodeGroup(d + whole * 3, tail);
    ++groups;
  } else {
    // Length is not 0 and is a multiple of 4 here, so whole is at least 1 and the subtraction
    // cannot wrap.
    last = t + (whole - 1) * 4;
  }
  // Only the last group is examined, and at most 3 signs count. A text of 5 digits ends in a group
  // read as one digit and "===": pad is 3, so the result is 2 * 3 - 3 = 3 bytes, although 6 were
  // written.
  size_t pad = 0;
  while (pad < 3 && last[3 - pad] == '=') ++pad;
  return groups * 3 - pad;
}

// ---------------------------------------------------------------- TBlowfish

TBlowfish::TBlowfish() = default;
TBlowfish::~TBlowfish() = default;

bool TBlowfish::Init(const void* key, size_t keyLength) {
  // Cleared before the checks, so a refused key also leaves a previously keyed cipher unkeyed.
  mKeyed = false;
  if (keyLength == 0 || !key) {
    jxWriteDbg("TBlowfish: an empty key cannot key the cipher; refused");
    return false;
  }
  const auto* k = static_cast<const uint8_t*>(key);
  // The schedule takes key byte i mod length for its i-th byte, so a short
  // key repeated to whole copies of itself keys the cipher identically.
  uint8_t repeated[kLibraryMinKey * 2];
  size_t length = keyLength;
  if (length < kLibraryMinKey) {
    // Rounds up to whole copies: a 3-byte key gives (8 + 3 - 1) / 3 = 3 copies, 9 bytes. Stopping
    // at exactly 8 bytes would break the cycle, because the schedule's byte 8 must be key byte 2,
    // not byte 0. The result is always shorter than twice the minimum, so it fits the buffer.
    size_t copies = (kLibraryMinKey + length - 1) / length;
    for (size_t c = 0; c < copies; ++c) std::memcpy(repeated + c * length, k, length);
    k = repeated;
    length *= copies;
  }
  if (length > kScheduleBytes) length = kScheduleBytes;
  if (!mCtx) mCtx = std::make_unique<blowfish_ctx>();
  // A weak key (an S-box with a repeated entry) is reported by the library
  // after the whole schedule is built; it is still the standard cipher, and
  // data stored under it must stay readable, so it is kept.
  if (!blowfish_set_key(mCtx.get(), length, k))
    jxWriteDbg("TBlowfish: the key is weak (an S-box has repeated entries); it is used as keyed");
  std::memset(repeated, 0, sizeof repeated);
  mKeyed = true;
  return true;
}

bool TBlowfish::Encrypt(uint32_t& left, uint32_t& right) const {
  if (!mKeyed) return false;
  // The halves pass through big-endian bytes, so this gives the same result as EncryptBlocks on
  // the stored form of the block.
  uint8_t block[8];
  WriteBig(block, left);
  WriteBig(block + 4, right);
  blowfish_encrypt(mCtx.get(), sizeof block, block, block);
  left = ReadBig(block);
  right = ReadBig(block + 4);
  return true;
}

bool TBlowfish::Decrypt(uint32_t& left, uint32_t& right) const {
  if (!mKeyed) return false;
  uint8_t block[8];
  WriteBig(block, left);
  WriteBig(block + 4, right);
  blowfish_decrypt(mCtx.get(), sizeof block, block, block);
  left = ReadBig(block);
  right = ReadBig(block + 4);
  return true;
}

void TBlowfish::EncryptBlocks(uint8_t* dest, const uint8_t* src, size_t length) const {
  // A trailing partial block is left out, and an unkeyed cipher writes nothing at all. Neither
  // case is reported, so the callers check both beforehand.
  if (mKeyed && length) blowfish_encrypt(mCtx.get(), length - length % BLOWFISH_BLOCK_SIZE, dest, src);
}

void TBlowfish::DecryptBlocks(uint8_t* dest, const uint8_t* src, size_t length) const {
  if (mKeyed && length) blowfish_decrypt(mCtx.get(), length - length % BLOWFISH_BLOCK_SIZE, dest, src);
}

int64_t TBlowfish::PlainLength(const uint8_t lastBlock[8], size_t length) {
  // Read as signed, so bytes from 0x80 up become negative and fail the range check below.
  const int pad = static_cast<int8_t>(lastBlock[7]);
  if (pad < 1 || pad > BLOWFISH_BLOCK_SIZE || static_cast<size_t>(pad) > length) return -1;
  // The last byte is the count itself and needs no comparison. With length 16 and a block ending
  // in 3, 3, 3, bytes 5 and 6 are compared and the answer is 13; a block of eight 8s with length 8
  // answers 0, a valid empty plaintext.
  for (int i = BLOWFISH_BLOCK_SIZE - pad; i < BLOWFISH_BLOCK_SIZE - 1; ++i)
    if (lastBlock[i] != pad) return -1;
  return static_cast<int64_t>(length) - pad;
}

std::vector<uint8_t> TBlowfish::EncryptString(const void* src, size_t length) const {
  if (!mKeyed) {
    jxWriteDbg("TBlowfish: the cipher is not keyed; nothing enciphered");
    return {};
  }
  if (length && !src) return {};
  // Between 1 and 8, never 0: 5 bytes get three 3s, and 8 bytes get a whole extra block of 8s.
  // Without that extra block, the last data byte would be taken for a padding count on decryption.
  const size_t pad = BLOWFISH_BLOCK_SIZE - length % BLOWFISH_BLOCK_SIZE;
  std::vector<uint8_t> out(length + pad);
  if (length) std::memcpy(out.data(), src, length);
  std::memset(out.data() + length, static_cast<int>(pad), pad);
  EncryptBlocks(out.data(), out.data(), out.size());
  return out;
}

std::vector<uint8_t> TBlowfish::DecryptString(const void* src, size_t length) const {
  // Tested before the key, so an empty source gives an empty result without a log line.
  if (length == 0 || !src) return {};
  if (!mKeyed) {
    jxWriteDbg("TBlowfish: the cipher is not keyed; nothing deciphered");
    return {};
  }
  if (length % BLOWFISH_BLOCK_SIZE != 0) {
    jxWriteDbg(str::getFormatted("TBlowfish: enciphered data of %u bytes is not whole blocks; refused", length));
    return {};
  }
  std::vector<uint8_t> out(length);
  DecryptBlocks(out.data(), static_cast<const uint8_t*>(src), length);
  // Length is a non-zero multiple of 8 by now, so a last block exists to point at.
  const int64_t plain = PlainLength(out.data() + length - BLOWFISH_BLOCK_SIZE, length);
  if (plain < 0) {
    jxWriteDbg("TBlowfish: enciphered data does not end in valid padding (another key or damaged data); refused");
    return {};
  }
  out.resize(static_cast<size_t>(plain));
  return out;
}

// ---------------------------------------------------------------- TEncrypt

TEncrypt::TEncrypt() { KeyFromText(TConfig::Get(TConfig::kEncryptionKey)); }

TEncrypt::TEncrypt(const str& keyText) { KeyFromText(keyText); }

namespace {

// Whether the key text is taken whole rather than normalised to 12 letters.
bool KeyTextTakenWhole() { return TConfig::Get(kEncryptionSwitchKey) == kEncryptionSwitchOn; }

bool IsAsciiText(const str& text) {
  const char* bytes = text.get_utf8();
  // The cast matters where plain char is signed: bytes from 0x80 up would otherwise be negative
  // and pass as ASCII.
  for (int i = 0; i < text.bytes(); ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  return true;
}

}  // namespace

// Has to stay in step with KeyFromText. An empty text taken whole decodes to no bytes, which Init
// refuses; normalised, the same text is filled up to 12 digits and is accepted.
const char* TEncrypt::RefusalOf(const str& keyText) {
  if (!IsAsciiText(keyText)) return "is not ASCII";
  // A normalised text is never empty; a whole one gives key bytes for every
  // letter it has.
  if (keyText.empty() && KeyTextTakenWhole()) return "gives no key bytes";
  return nullptr;
}

// The key text is a secret: no log line may quote it.
void TEncrypt::KeyFromText(const str& keyText) {
  if (!IsAsciiText(keyText)) {
    jxWriteDbg("TEncrypt: the key text is not ASCII; it is refused and nothing will be enciphered");
    return;
  }
  const char* bytes = keyText.get_utf8();
  const size_t count = static_cast<size_t>(keyText.bytes());
  std::string text(bytes, count);
  if (!KeyTextTakenWhole()) {
    // Cuts a long text and fills a short one with the zero digit: "abc" becomes "abc" and nine
    // "A"s. The next line then overwrites the last three digits, whatever they were.
    text.resize(kKeyTextLength, BASE64_TABLE[0]);
    text.replace(kKeyTextLength - kKeyTextZeroDigits, kKeyTextZeroDigits, kKeyTextZeroDigits, BASE64_TABLE[0]);
  }
  // Keyed with every byte the decoder writes, "=" groups included: data
  // stored under such keys depends on it.
  std::vector<uint8_t> key(Base64DecodeGetLength(text.size()));
  Base64Decode(key.data(), text.data(), text.size());
  mCipher.Init(key.data(), key.size());
  std::fill(key.begin(), key.end(), 0);
  std::fill(text.begin(), text.end(), '\0');
}

bool TEncrypt::CheckKeyed(const char* what) {
  if (mCipher.IsKeyed()) return true;
  // Logged once per object, however many calls fail. Callers pass null to Fail afterwards, so that
  // no second line is written.
  if (!mReportedUnkeyed) {
    jxWriteDbg(str::getFormatted("TEncrypt: no usable key; nothing can be %s", what));
    mReportedUnkeyed = true;
  }
  return false;
}

// The 0 returned here is also what success returns; zeroing the last size is what lets a caller
// tell them apart.
unsigned TEncrypt::Fail(const char* line) {
  if (line) jxWriteDbg(line);
  mLastSize = 0;
  return 0;
}

unsigned TEncrypt::EncryptBinary(const void* src, unsigned length, void* dest, unsigned size, bool armour) {
  if (!CheckKeyed("enciphered")) return Fail(nullptr);
  if (length && !src) return Fail("TEncrypt: no source bytes to encipher; refused");
  const uint64_t pad = BLOWFISH_BLOCK_SIZE - length % BLOWFISH_BLOCK_SIZE;
  // Computed in 64 bits, so a length near the top of unsigned cannot wrap. For 10 bytes pad is 6
  // and padded is 16; armoured, that is 24 digits and the zero byte, 25 in all.
  const uint64_t padded = length + pad;
  const uint64_t need = armour ? Base64EncodeGetLength(padded) + 1 : padded;
  if (need > kMaxResult)
    return Fail(str::getFormatted("TEncrypt: %u bytes are too many to encipher; refused", length).get_utf8());
  // A size answer writes nothing and leaves mLastSize as it was, since that field describes only
  // calls that answer 0.
  if (!dest || size < need) return static_cast<unsigned>(need);
  if (armour) {
    // The source is read whole before the destination is written, so the
    // two may share memory.
    const std::vector<uint8_t> binary = mCipher.EncryptString(src, length);
    char* text = static_cast<char*>(dest);
    text[Base64Encode(text, binary.data(), binary.size())] = 0;
  } else {
    auto* d = static_cast<uint8_t*>(dest);
    // The source may overlap dest, hence memmove, and it must be in place before the padding is
    // written, which could otherwise overwrite source bytes not yet moved.
    if (length && d != src) std::memmove(d, src, length);
    std::memset(d + length, static_cast<int>(pad), pad);
    mCipher.EncryptBlocks(d, d, padded);
  }
  mLastSize = static_cast<int32_t>(need);
  return 0;
}

bool TEncrypt::DecryptBlocks(const void* src, size_t length, void* dest) const {
  if (!mCipher.IsKeyed() || !src || !dest || length % BLOWFISH_BLOCK_SIZE != 0) return false;
  const auto* s = static_cast<const uint8_t*>(src);
  auto* d = static_cast<uint8_t*>(dest);
  // The library deciphers in place or between separate buffers only.
  if (d != s && Overlap(d, length, s, length)) {
    std::memmove(d, s, length);
    mCipher.DecryptBlocks(d, d, length);
  } else {
    mCipher.DecryptBlocks(d, s, length);
  }
  return true;
}

unsigned TEncrypt::DecryptBinary(const void* src, unsigned length, void* dest, unsigned size, bool armour) {
  if (!CheckKeyed("deciphered")) return Fail(nullptr);
  if (length && !src) return Fail("TEncrypt: no source bytes to decipher; refused");
  if (length > kMaxResult)
    return Fail(str::getFormatted("TEncrypt: %u bytes are too many to decipher; refused", length).get_utf8());
  const auto* data = static_cast<const uint8_t*>(src);
  size_t n = length;
  std::vector<uint8_t> decoded;
  if (armour && length) {
    // The armoured form carries a zero byte; a caller may hand it over too.
    const void* end = std::memchr(src, 0, length);
    const size_t digits = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - data) : length;
    decoded.resize(Base64DecodeGetLength(digits));
    // From here n counts only real bytes, without those that "=" stands for; the whole-block check
    // below depends on that.
    n = Base64Decode(decoded.data(), static_cast<const char*>(src), digits);
    data = decoded.data();
  }
  if (n == 0) return Fail(nullptr);  // nothing enciphered, nothing to give
  if (n % BLOWFISH_BLOCK_SIZE != 0)
    return Fail(str::getFormatted("TEncrypt: enciphered data of %u bytes is not whole blocks (truncated?); refused",
                                  static_cast<unsigned>(n)).get_utf8());
  // The last block is opened into a local buffer, so the padding is verified and the size known
  // before dest is touched. It also keeps the tail intact when dest overlaps the source.
  uint8_t last[BLOWFISH_BLOCK_SIZE];
  mCipher.DecryptBlocks(last, data + n - BLOWFISH_BLOCK_SIZE, BLOWFISH_BLOCK_SIZE);
  const int64_t plain = TBlowfish::PlainLength(last, n);
  if (plain < 0)
    return Fail("TEncrypt: enciphered data does not end in valid padding (another key or damaged data); refused");
  // An empty plaintext ends like a failure, with 0 and a last size of 0, but without a log line.
  if (plain == 0) return Fail(nullptr);
  if (!dest || size < plain) return static_cast<unsigned>(plain);
  auto* d = static_cast<uint8_t*>(dest);
  // Everything before the last block is plaintext, and it fits because body never exceeds plain.
  const size_t body = n - BLOWFISH_BLOCK_SIZE;
  if (body) {
    // The library deciphers in place or between separate buffers only.
    if (d != data && Overlap(d, body, data, body)) {
      std::memmove(d, data, body);
      mCipher.DecryptBlocks(d, d, body);
    } else {
      mCipher.DecryptBlocks(d, data, body);
    }
  }
  // Copies the 0 to 7 plaintext bytes of the last block without its padding, so dest needs room
  // for plain bytes only. With n = 16 and pad 3, plain is 13 and body 8, leaving 5 bytes to copy.
  std::memcpy(d + body, last, static_cast<size_t>(plain) - body);
  mLastSize = static_cast<int32_t>(plain);
  return 0;
}

str TEncrypt::DecryptStr(const str& text) {
  const unsigned length = static_cast<unsigned>(text.bytes());
  // The null destination makes this a size query. It answers 0 for failures and for an empty
  // plaintext alike, and both give an empty string.
  const unsigned need = DecryptBinary(text.get_utf8(), length, nullptr, 0, true);
  if (need < 1) return str();
  std::vector<char> plain(need);
  if (DecryptBinary(text.get_utf8(), length, plain.data(), need, true) != 0) return str();
  const void* zero = std::memchr(plain.data(), 0, need);
  const size_t end = zero ? static_cast<size_t>(static_cast<const char*>(zero) - plain.data()) : need;
  return str(plain.data(), end);
}

}  // namespace CV52
