/*
 * Implements a copy-on-write UTF-8 string and its encoding helpers. Copying a str shares one
 * counted buffer; the appending methods meet in AppendBytes, which calls Writable to get an
 * unshared buffer with enough room before bytes change. Both lengths are caches in which -1 means
 * not yet counted, so code that changes the bytes must also update or reset them. A null mData and
 * a buffer holding just the NUL both read as empty text. The number readers turn a code-point
 * position into a byte pointer and parse until the first character that does not fit.
 */
#include "base/str.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

#include "base/clocale.h"
#include "base/debug.h"

namespace jx_utf8 {

// The caller provides room for four bytes, and no NUL is appended. The lead byte carries the top
// bits and each following byte six more: U+20AC becomes E2 82 AC.
int to_utf8(unsigned cp, char* out) {
  if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF || cp >= 0x110000) return 0;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Each continuation byte is checked before the next is read, and a NUL fails the check, so a
// sequence cut short never leads past the terminator. C3 A9 gives (3 << 6) | 0x29 = U+00E9.
unsigned to_utf32_multibyte(const char* p) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
  const unsigned c = s[0];
  if (c < 0x80) return c;
  if (c < 0xC0) return 0;
  int n;
  unsigned cp;
  if (c < 0xE0) {
    n = 1;
    cp = c & 0x1F;
  } else if (c < 0xF0) {
    n = 2;
    cp = c & 0x0F;
  } else {
    n = 3;
    cp = c & 0x07;
  }
  for (int k = 1; k <= n; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[k] & 0x3F);
  }
  return cp;
}

// Besides the ASCII blanks, U+FEFF counts as space, so a byte order mark can be skipped like one.
bool is_space(unsigned cp) {
  if (cp == 0xFEFF) return true;
  return cp == ' ' || (cp >= '\t' && cp <= '\r');
}

bool is_digit(unsigned cp) { return cp >= '0' && cp <= '9'; }

// Returns 0 for anything outside ASCII, so a caller must take 0 as having no mapping and keep the
// original value.
unsigned to_lower(unsigned cp) {
  if (cp >= 128) return 0;
  return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
}

}  // namespace jx_utf8

namespace CV52 {

namespace {

// Buffers never hold 2 GiB or more, since every length is an int32.
constexpr size_t kMaxBytes = static_cast<size_t>(INT32_MAX) - 1;

// The limit is one below INT32_MAX so that the length plus its NUL still fits the int32 mCapacity.
size_t ClampLength(size_t n) {
  if (n > kMaxBytes) {
    jxWriteDbg("ERROR str: text of more than 2 GiB truncated");
    return kMaxBytes;
  }
  return n;
}

// Uses malloc because Writable grows the block with realloc and the destructor releases it with
// free; new[] would not match either.
char* AllocBytes(size_t capacity) {
  char* p = static_cast<char*>(std::malloc(capacity));
  if (!p) std::abort();  // out of memory: nothing sensible remains to be done
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// TStringData

TStringData::TStringData(const char* text) : mRefCount(1), mPosCache(0) {
  // Null text still gets a real buffer, so mBytes can be read as an empty C string.
  if (!text) {
    mCapacity = 4;
    mBytes = AllocBytes(4);
    mBytes[0] = 0;
    mLengthB = 0;
    mLengthU = 0;
    return;
  }
  const size_t n = ClampLength(std::strlen(text));
  mCapacity = static_cast<int32_t>(n + 1);
  mBytes = AllocBytes(n + 1);
  std::memcpy(mBytes, text, n);
  mBytes[n] = 0;
  mLengthB = static_cast<int32_t>(n);
  // A lone byte counts as one code point whatever its value, so lengths 0 and 1 need no walk;
  // longer text is counted on demand.
  mLengthU = n == 0 ? 0 : (n == 1 ? 1 : -1);
}

// Copies exactly n bytes; bytes is not read when n is 0. A NUL among them is kept and included in
// the byte length, while counting code points stops at it.
TStringData::TStringData(const char* bytes, size_t n) : mRefCount(1), mPosCache(0) {
  n = ClampLength(n);
  mCapacity = static_cast<int32_t>(std::max<size_t>(n + 1, 4));
  mBytes = AllocBytes(static_cast<size_t>(mCapacity));
  if (n) std::memcpy(mBytes, bytes, n);
  mBytes[n] = 0;
  mLengthB = static_cast<int32_t>(n);
  mLengthU = -1;
}

// Returns an empty buffer with a count of 1 that the caller takes over. The capacity includes the
// NUL, hence the clamp on capacity - 1. Both lengths start unknown, so the caller fills the bytes,
// terminates them and sets what it knows.
TStringData* TStringData::WithCapacity(size_t capacity) {
  TStringData* d = new TStringData();
  d->mRefCount.store(1, std::memory_order_relaxed);
  capacity = capacity < 4 ? 4 : ClampLength(capacity - 1) + 1;
  d->mCapacity = static_cast<int32_t>(capacity);
  d->mBytes = AllocBytes(capacity);
  d->mBytes[0] = 0;
  d->mLengthB.store(-1, std::memory_order_relaxed);
  d->mLengthU.store(-1, std::memory_order_relaxed);
  d->mPosCache.store(0, std::memory_order_relaxed);
  return d;
}

TStringData::~TStringData() { std::free(mBytes); }

int32_t TStringData::CalcLength_B() const { return static_cast<int32_t>(std::strlen(mBytes)); }

// Counts steps rather than valid characters: a stray continuation byte is one step, and so is a
// sequence cut off by the NUL. The bytes 61 E2 82 count as 2.
int32_t TStringData::CalcLength_U() const {
  int32_t n = 0;
  uint32_t b = 0;
  while (mBytes[b] != 0) {
    b += StepBounded(b, jx_utf8::sizeof_utf8_char(mBytes + b));
    ++n;
  }
  return n;
}

// Finds the offset of code point i from the cached pair (n, b), taking the shorter way. With n =
// 10, i = 8 walks back two lead bytes, i = 3 restarts from the beginning, and i = 12 goes on
// forward. An index past the end yields the offset of the NUL.
uint32_t TStringData::WalkTo(uint32_t i, uint32_t n, uint32_t b) const {
  if (i < n) {
    if (i > n / 2) {
      // Walk back over n - i lead bytes.
      uint32_t left = n - i;
      while (left > 0 && b > 0) {
        --b;
        if ((static_cast<unsigned char>(mBytes[b]) & 0xC0) != 0x80) --left;
      }
      return b;
    }
    n = 0;
    b = 0;
  }
  for (uint32_t k = n; k < i && mBytes[b] != 0; ++k) b += StepBounded(b, jx_utf8::sizeof_utf8_char(mBytes + b));
  return b;
}

// ---------------------------------------------------------------------------
// Construction and assignment

str::str(const char* text) : mData(new TStringData(text)) {}

str::str(const char* bytes, unsigned long n) : mData(new TStringData(bytes, n)) {}

// Code point 0 and those to_utf8 refuses leave mData null, which is the empty string.
str::str(int codepoint) : mData(nullptr) {
  char enc[4];
  const int n = jx_utf8::to_utf8(static_cast<unsigned>(codepoint), enc);
  if (codepoint == 0 || n == 0) return;
  mData = new TStringData(enc, static_cast<size_t>(n));
  mData->set_length_u(1);
}

str& str::operator=(const str& other) {
  // RemoveRef clears mData, so without this test assigning a string to itself would lose the text
  // and leak the buffer.
  if (mData != other.mData) {
    other.AddRef();
    RemoveRef();
    mData = other.mData;
  }
  return *this;
}

str& str::operator=(str&& other) noexcept {
  // Compares the objects, not their buffers: two strings sharing one buffer must still give up one
  // of the two references.
  if (this != &other) {
    RemoveRef();
    mData = other.mData;
    other.mData = nullptr;
  }
  return *this;
}

str& str::operator=(const char* text) {
  // The new buffer is built before the old one is released, because text may point into this
  // string's own bytes.
  TStringData* d = new TStringData(text);
  RemoveRef();
  mData = d;
  return *this;
}

str& str::assign(const char* bytes, unsigned long n) {
  // Copy first, release second, as bytes may lie inside the current buffer.
  TStringData* d = new TStringData(bytes, n);
  RemoveRef();
  mData = d;
  return *this;
}

void str::RemoveRef() {
  // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
  // acquire-release order makes the other holders' earlier accesses finish before the delete.
  if (mData && mData->mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mData;
  mData = nullptr;
}

// Keeps the text and the cached lengths but may move the buffer, so pointers taken earlier must be
// fetched again. The caller then writes the new bytes, the NUL and the lengths. A total above the
// limit is cut, so the room may be less than asked for.
TStringData* str::Writable(size_t total) {
  total = ClampLength(total);
  TStringData* d = mData;
  const size_t need = total + 1;
  if (d->mRefCount.load(std::memory_order_acquire) == 1) {
    if (need > static_cast<size_t>(d->mCapacity)) {
      size_t cap = static_cast<size_t>(d->mCapacity);
      // Growing by half plus 8 keeps repeated appends cheap: capacity 16 with a need of 18 becomes
      // 32.
      cap = std::min(std::max(need, cap + cap / 2 + 8), kMaxBytes + 1);
      char* p = static_cast<char*>(std::realloc(d->mBytes, cap));
      if (!p) std::abort();
      d->mBytes = p;
      d->mCapacity = static_cast<int32_t>(cap);
    }
    return d;
  }
  // Shared: take a private copy, keeping what is already counted.
  const int32_t lenB = d->GetLength_B();
  size_t cap = std::max<size_t>(need, static_cast<size_t>(lenB) + 1);
  // Spare room is added only when the text is to grow: 10 bytes with a need of 12 get 23.
  if (need > static_cast<size_t>(lenB) + 1) cap = std::min(std::max(cap, static_cast<size_t>(lenB) * 3 / 2 + 8), kMaxBytes + 1);
  TStringData* copy = TStringData::WithCapacity(cap);
  std::memcpy(copy->mBytes, d->mBytes, static_cast<size_t>(lenB) + 1);
  copy->set_length_b(lenB);
  copy->set_length_u(d->mLengthU.load(std::memory_order_relaxed));
  copy->mPosCache.store(d->mPosCache.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // Released only after copying, since the other holders may have let go meanwhile and this could
  // free the old buffer.
  RemoveRef();
  mData = copy;
  return copy;
}

// ---------------------------------------------------------------------------
// Access and comparison

bool str::is_ascii() const {
  if (!mData) return true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(mData->mBytes); *p; ++p)
    if (*p & 0x80) return false;
  return true;
}

// Turns a search start into a code-point index. The default means 0 going forwards and the last
// code point going backwards, which is -1 for empty text. Other positions are resolved from the
// end if negative and capped at the length.
int str::absolutestart(int pos, StrFlag flags) const {
  if (pos == kDefaultPos) {
    if (!flags.Has(kBackwards)) return 0;
    if (!mData) return -1;
    return length_u() - 1;
  }
  return std::min(absolutepos(pos), length_u());
}

namespace {

int AsciiCaseCompare(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    // to_lower answers 0 for the NUL and for bytes from 0x80 up; the byte itself is then compared,
    // so case is ignored for ASCII letters only.
    const unsigned cx = jx_utf8::to_lower(*x) ? jx_utf8::to_lower(*x) : *x;
    const unsigned cy = jx_utf8::to_lower(*y) ? jx_utf8::to_lower(*y) : *y;
    if (cx != cy || cx == 0) return static_cast<int>(cx) - static_cast<int>(cy);
  }
}

}  // namespace

// Yields -1, 0 or 1 by unsigned byte order, with a null buffer equal to an empty one. The
// comparison ends at the first NUL.
int str::compare(const str& other, StrFlag flags) const {
  if (mData == other.mData) return 0;
  if (!mData) return other.bytes() == 0 ? 0 : -1;
  if (!other.mData) return bytes() == 0 ? 0 : 1;
  const int r = flags.Has(kIgnoreCase) ? AsciiCaseCompare(mData->mBytes, other.mData->mBytes)
                                       : std::strcmp(mData->mBytes, other.mData->mBytes);
  return (r > 0) - (r < 0);
}

bool str::operator==(const char* text) const {
  if (!text) text = "";
  return std::strcmp(get_utf8(), text) == 0;
}

// ---------------------------------------------------------------------------
// Concatenation

str str::operator+(const str& other) const {
  // When one side has no buffer the result shares the other's, without copying.
  if (!mData) return other;
  if (!other.mData) return *this;
  const int32_t a = mData->GetLength_B();
  const int32_t b = other.mData->GetLength_B();
  const size_t total = ClampLength(static_cast<size_t>(a) + static_cast<size_t>(b));
  TStringData* d = TStringData::WithCapacity(total + 1);
  std::memcpy(d->mBytes, mData->mBytes, static_cast<size_t>(a));
  // Copies only what fits after the first part, in case total was clamped.
  std::memcpy(d->mBytes + a, other.mData->mBytes, total - static_cast<size_t>(a));
  d->mBytes[total] = 0;
  d->set_length_b(static_cast<int32_t>(total));
  const int32_t ua = mData->mLengthU.load(std::memory_order_relaxed);
  const int32_t ub = other.mData->mLengthU.load(std::memory_order_relaxed);
  if (ua >= 0 && ub >= 0 && total == static_cast<size_t>(a) + static_cast<size_t>(b)) d->set_length_u(ua + ub);
  return str(d);
}

// r shares this buffer at first; the append sees the second reference and copies, so this string
// stays unchanged.
str str::operator+(int codepoint) const {
  str r(*this);
  r += codepoint;
  return r;
}

// Needs an existing buffer. codepoints is the number of code points in the added bytes, or -1 if
// unknown, which makes the total unknown as well. The position cache stays valid because offsets
// before the old end do not move.
void str::AppendBytes(const char* bytes, size_t n, int32_t codepoints) {
  TStringData* d = mData;
  if (bytes >= d->mBytes && bytes < d->mBytes + d->mCapacity) {
    // Appending a piece of itself: the buffer may move while growing.
    const str piece(bytes, n);
    // The piece has its own buffer, so this recursion goes one level deep.
    AppendBytes(piece.mData->mBytes, n, codepoints);
    return;
  }
  const size_t oldB = static_cast<size_t>(d->GetLength_B());
  const int32_t oldU = d->mLengthU.load(std::memory_order_relaxed);
  d = Writable(oldB + n);
  // Writable may have clamped the size, so the copy is cut to the room there is, less the NUL.
  n = std::min(n, static_cast<size_t>(d->mCapacity) - 1 - oldB);
  std::memmove(d->mBytes + oldB, bytes, n);
  d->mBytes[oldB + n] = 0;
  d->set_length_b(static_cast<int32_t>(oldB + n));
  d->set_length_u(oldU >= 0 && codepoints >= 0 ? oldU + codepoints : -1);
}

str& str::operator+=(const str& other) {
  if (!other.mData) return *this;
  if (!mData) return *this = other;
  // Hold the other buffer: it may be this very one.
  const str keep(other);
  AppendBytes(keep.mData->mBytes, static_cast<size_t>(keep.mData->GetLength_B()),
              keep.mData->mLengthU.load(std::memory_order_relaxed));
  return *this;
}

// The general path behind the inline operator+=(int). Code points that cannot be encoded, and 0,
// leave the string as it was.
str& str::AppendCodePoint(int codepoint) {
  char enc[4];
  const int n = jx_utf8::to_utf8(static_cast<unsigned>(codepoint), enc);
  if (codepoint == 0 || n == 0) return *this;
  if (!mData) {
    // Five bytes hold the longest encoding and its NUL. Setting both lengths to 0 lets later
    // appends use the inline path, which requires a known byte length.
    mData = TStringData::WithCapacity(5);
    mData->set_length_b(0);
    mData->set_length_u(0);
  }
  AppendBytes(enc, static_cast<size_t>(n), 1);
  return *this;
}

str& str::append(const char* bytes, unsigned long n) {
  if (!mData) return *this = str(bytes, n);
  AppendBytes(bytes, n, -1);
  return *this;
}

// ---------------------------------------------------------------------------
// Capacity

void str::reserve(unsigned n) {
  // n includes the NUL. A large enough buffer is kept even if shared, so the first write may still
  // copy it.
  if (mData && static_cast<unsigned>(mData->mCapacity) >= n) return;
  _reserve(n);
}

void str::_reserve(unsigned n) {
  const int32_t lenB = bytes();
  // A request smaller than the text is raised to fit it, so nothing is cut. The buffer is replaced
  // even when the old one was large enough.
  size_t cap = std::max<size_t>({static_cast<size_t>(n), static_cast<size_t>(lenB) + 1, 4});
  TStringData* d = TStringData::WithCapacity(cap);
  if (mData) std::memcpy(d->mBytes, mData->mBytes, static_cast<size_t>(lenB) + 1);
  d->set_length_b(lenB);
  d->set_length_u(mData ? mData->mLengthU.load(std::memory_order_relaxed) : 0);
  RemoveRef();
  mData = d;
}

// ---------------------------------------------------------------------------
// Numbers

bool str::Reaches(int pos) const {
  // Guards GetPfromU, which dereferences mData. Position 0 passes without counting code points; in
  // empty text the readers then meet the NUL and return 0.
  if (!mData) return false;
  if (pos == 0) return true;
  return absolutepos(pos) < length_u();
}

namespace {

const char* SkipSpace(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  return p;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above every accepted base, so a digit loop ends on any other character, the NUL
  // included.
  return 99;
}

}  // namespace

int str::to_int(int pos) const {
  if (!Reaches(pos)) return 0;
  const char* p = SkipSpace(GetPfromU(absolutepos(pos)));
  const bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Saturate instead of overflowing: the text is often outside data.
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // The cap is one above INT_MAX so that INT_MIN stays reachable: -9999999999 gives -2147483648
    // and 9999999999 gives 2147483647.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (neg) v = -v;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

unsigned str::to_uint(int pos, eRadix radix) const {
  if (!Reaches(pos)) return 0;
  const int base = static_cast<int>(radix);
  if (base < 2 || base > 36) return 0;
  const char* p = SkipSpace(GetPfromU(absolutepos(pos)));
  const bool neg = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // The prefix is skipped only if a hex digit follows: 0x1F reads as 31, while 0xg reads just the
  // 0.
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) p += 2;
  // A 32-bit strtoul: out-of-range values saturate, negative ones wrap.
  uint64_t v = 0;
  bool overflow = false;
  for (; DigitValue(*p) < base; ++p) {
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(*p));
    if (v > UINT32_MAX) {
      overflow = true;
      v = UINT32_MAX;
    }
  }
  // Overflow takes precedence over the sign: -1 wraps to 4294967295, and -4294967296 saturates to
  // the same value.
  if (overflow) return UINT32_MAX;
  const uint32_t r = static_cast<uint32_t>(v);
  return neg ? 0u - r : r;
}

double str::to_double(int pos) const {
  if (!Reaches(pos)) return 0;
  return strtod_l(GetPfromU(absolutepos(pos)), nullptr, jxCLocale());
}

float str::to_float(int pos) const {
  const double d = to_double(pos);
  // Converting a finite double beyond float's range is undefined in C++, so infinity is chosen
  // explicitly: -1e39 gives minus infinity. NaN and infinities take the plain conversion.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(d > 0 ? 1 : -1));
  return static_cast<float>(d);
}

std::ostream& operator<<(std::ostream& os, const str& s) {
  // write is unformatted output, so a field width set on the stream does not pad the text.
  return os.write(s.get_utf8(), s.bytes());
}

str str::dupchar(unsigned n, char c) {
  // A NUL cannot be repeated as text, so it yields an empty string.
  if (c == 0) n = 0;
  TStringData* d = TStringData::WithCapacity(static_cast<size_t>(n) + 1);
  // WithCapacity may have clamped the size, so n is cut to what the buffer holds.
  n = static_cast<unsigned>(d->mCapacity - 1) < n ? static_cast<unsigned>(d->mCapacity - 1) : n;
  std::memset(d->mBytes, c, n);
  d->mBytes[n] = 0;
  d->set_length_b(static_cast<int32_t>(n));
  return str(d);
}

}  // namespace CV52
