// The engine's one string type: UTF-8 text in a shared, reference-counted
// buffer. Positions and lengths count code points; negative positions count
// from the end.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace jx_utf8 {

// Writes the encoding of cp and returns its byte count; 0 (nothing written)
// for U+FEFF, U+FFFE, U+FFFF and anything from U+110000 up. Code point 0
// writes one NUL byte and answers 1.
int to_utf8(unsigned cp, char* out);

// Length of the sequence starting at p, judged by its first byte alone.
inline int sizeof_utf8_char(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c == 0) return 0;
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

// The start of the character after the one at p, stepping as the string
// counts its characters: a sequence cut short by the terminating NUL ends
// there, so a walk never passes the end.
inline const char* next_char(const char* p) {
  const int n = sizeof_utf8_char(p);
  int k = 0;
  while (k < n && p[k] != 0) ++k;
  return p + k;
}

unsigned to_utf32_multibyte(const char* p);

// The code point at p; 0 for NUL, stray continuation bytes and sequences cut
// short by anything other than a continuation byte.
inline unsigned to_utf32(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  return c < 0x80 ? c : to_utf32_multibyte(p);
}

bool is_space(unsigned cp);
bool is_digit(unsigned cp);
unsigned to_lower(unsigned cp);

}  // namespace jx_utf8

namespace CV52 {

class str;
namespace jxStrFormat {
struct TFormatInfo;
}

// The shared buffer behind a str. Several strings may read one buffer from
// different threads, so the lazily filled caches are atomics: whichever reader
// fills them stores a value computed from the same immutable bytes. The
// position cache keeps its index and byte offset in one word so no reader
// ever sees the index of one fill with the offset of another.
struct TStringData {
  std::atomic<int32_t> mRefCount;
  char* mBytes;
  std::atomic<int32_t> mLengthU;  // code points; -1 until counted
  std::atomic<int32_t> mLengthB;  // bytes without the NUL; -1 until counted
  int32_t mCapacity;              // bytes allocated, the NUL included
  std::atomic<uint64_t> mPosCache;  // (code-point index << 32) | byte offset

  explicit TStringData(const char* text);
  TStringData(const char* bytes, size_t n);
  static TStringData* WithCapacity(size_t capacity);
  ~TStringData();
  TStringData(const TStringData&) = delete;
  TStringData& operator=(const TStringData&) = delete;

  int32_t GetLength_B() {
    int32_t n = mLengthB.load(std::memory_order_relaxed);
    if (n < 0) {
      n = CalcLength_B();
      mLengthB.store(n, std::memory_order_relaxed);
    }
    return n;
  }
  int32_t GetLength_U() {
    int32_t n = mLengthU.load(std::memory_order_relaxed);
    if (n < 0) {
      n = CalcLength_U();
      mLengthU.store(n, std::memory_order_relaxed);
    }
    return n;
  }
  void DirtyLength_U() { mLengthU.store(-1, std::memory_order_relaxed); }
  void DirtyLength_B() { mLengthB.store(-1, std::memory_order_relaxed); }
  void set_length_b(int32_t n) { mLengthB.store(n, std::memory_order_relaxed); }
  void set_length_u(int32_t n) { mLengthU.store(n, std::memory_order_relaxed); }

  int32_t CalcLength_B() const;
  int32_t CalcLength_U() const;

  // Byte offset of code point i, through the one-entry position cache.
  uint32_t GetBfromU(uint32_t i) {
    if (i == 0) return 0;
    const uint64_t cache = mPosCache.load(std::memory_order_relaxed);
    const uint32_t n = static_cast<uint32_t>(cache >> 32);
    uint32_t b = static_cast<uint32_t>(cache);
    if (i == n) return b;
    if (i - n == 1) {
      // The common case of a loop over consecutive positions; a single-byte
      // code point (not the NUL) is stepped over without further checks.
      const unsigned char c = static_cast<unsigned char>(mBytes[b]);
      b += (c - 1u < 0xBFu) ? 1 : StepBounded(b, jx_utf8::sizeof_utf8_char(mBytes + b));
    } else {
      b = WalkTo(i, n, b);
    }
    mPosCache.store((static_cast<uint64_t>(i) << 32) | b, std::memory_order_relaxed);
    return b;
  }
  // An edit at code point i leaves offsets up to i valid.
  void DirtyOffset(uint32_t i) {
    const uint64_t cache = mPosCache.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(cache >> 32) > i) mPosCache.store(0, std::memory_order_relaxed);
  }

 private:
  TStringData() = default;
  // Bytes a step of `step` from offset b may advance without passing the NUL.
  uint32_t StepBounded(uint32_t b, int step) const {
    uint32_t k = 0;
    while (static_cast<int>(k) < step && mBytes[b + k] != 0) ++k;
    return k;
  }
  uint32_t WalkTo(uint32_t i, uint32_t n, uint32_t b) const;
};

class str {
 public:
  enum EStrFlags {
    kNoFlags = 0,
    kIgnoreCase = 1,
    kAllMatches = 2,
    kBackwards = 4,
    kPastMatch = 8,
    kAnchored = 16,
  };
  struct StrFlag {
    int32_t mFlags;
    StrFlag(EStrFlags a = kNoFlags, EStrFlags b = kNoFlags, EStrFlags c = kNoFlags,
            EStrFlags d = kNoFlags, EStrFlags e = kNoFlags)
        : mFlags(a | b | c | d | e) {}
    bool Has(EStrFlags f) const { return (mFlags & f) != 0; }
  };
  enum eRadix : int { kRadix10 = 10, kRadix16 = 16 };
  static constexpr int kDefaultPos = -100000000;

  str() : mData(nullptr) {}
  str(const char* text);
  str(const char* bytes, unsigned long n);
  explicit str(int codepoint);
  str(const str& other) : mData(other.mData) { AddRef(); }
  str(str&& other) noexcept : mData(other.mData) { other.mData = nullptr; }
  ~str() { RemoveRef(); }

  str& operator=(const str& other);
  str& operator=(str&& other) noexcept;
  str& operator=(const char* text);
  str& assign(const char* bytes, unsigned long n);
  void RemoveRef();

  // Access.
  const char* get_utf8() const { return (mData && mData->mBytes) ? mData->mBytes : ""; }
  const char* really_get_utf8() const { return get_utf8(); }
  int bytes() const { return mData ? mData->GetLength_B() : 0; }
  int length_u() const { return mData ? mData->GetLength_U() : 0; }
  bool empty() const { return !mData || !mData->mBytes || mData->mBytes[0] == 0; }
  bool is_ascii() const;
  unsigned operator[](int pos) const {
    if (!mData) return 0;
    const int len = mData->GetLength_U();
    if (pos >= len) return 0;
    return jx_utf8::to_utf32(mData->mBytes + mData->GetBfromU(static_cast<uint32_t>(absolutepos(pos))));
  }
  const char* GetPfromU(int pos) const { return mData->mBytes + mData->GetBfromU(static_cast<uint32_t>(pos)); }
  int absolutepos(int pos) const {
    if (pos >= 0) return pos;
    pos += length_u();
    return pos < 0 ? 0 : pos;
  }
  int absolutestart(int pos, StrFlag flags) const;
  TStringData* GetData() const { return mData; }

  // Comparison.
  int compare(const str& other, StrFlag flags = kNoFlags) const;
  bool operator==(const str& other) const { return bytes() == other.bytes() && compare(other) == 0; }
  bool operator!=(const str& other) const { return !(*this == other); }
  bool operator<(const str& other) const { return compare(other) < 0; }
  bool operator==(const char* text) const;
  bool operator!=(const char* text) const { return !(*this == text); }

  // Concatenation.
  str operator+(const str& other) const;
  str operator+(const char* text) const { return *this + str(text); }
  str operator+(int codepoint) const;
  str& operator+=(const str& other);
  str& operator+=(const char* text) { return *this += str(text); }
  str& operator+=(int codepoint) {
    // Appending one code point to a string of its own with room to spare is
    // the tokeniser's and the formatter's inner loop: keep it inline.
    TStringData* d = mData;
    if (d && static_cast<unsigned>(codepoint) - 1 < 0x7F && d->mRefCount.load(std::memory_order_acquire) == 1) {
      const int32_t b = d->mLengthB.load(std::memory_order_relaxed);
      if (b >= 0 && b + 2 <= d->mCapacity) {
        d->mBytes[b] = static_cast<char>(codepoint);
        d->mBytes[b + 1] = 0;
        d->mLengthB.store(b + 1, std::memory_order_relaxed);
        const int32_t u = d->mLengthU.load(std::memory_order_relaxed);
        if (u >= 0) d->mLengthU.store(u + 1, std::memory_order_relaxed);
        return *this;
      }
    }
    return AppendCodePoint(codepoint);
  }
  str& append(const char* bytes, unsigned long n);

  // Capacity.
  void reserve(unsigned n);
  void _reserve(unsigned n);

  // Numbers, read in the C locale whatever the process locale is.
  int to_int(int pos = 0) const;
  unsigned to_uint(int pos = 0, eRadix radix = kRadix10) const;
  float to_float(int pos = 0) const;
  double to_double(int pos = 0) const;

  static str dupchar(unsigned n, char c);

  // Searching and editing.
  int find(int codepoint, StrFlag flags = kNoFlags, int start = kDefaultPos) const;
  int find(const str& what, StrFlag flags = kNoFlags, int start = kDefaultPos) const;
  int find(const char* what, StrFlag flags = kNoFlags, int start = kDefaultPos) const {
    return find(str(what), flags, start);
  }
  int find_first_of(const str& set, int start = kDefaultPos) const;
  str& replace(const str& what, str with, StrFlag flags = kNoFlags, int start = kDefaultPos);
  str& erase(int pos, int count = -1);
  str& insert(int pos, str value);
  str& setchar(int pos, int codepoint);
  str substr(int pos, int count = -1) const;
  str& downcase();

  // Formatting: each conversion is filled from one typed argument.
  template <typename T1, typename... Ts>
  static str getFormatted(const str& fmt, T1 a1, Ts... args);
  // No arguments: a copy of fmt with every "%%" made "%".
  static str getFormatted(const str& fmt);
  template <typename... Ts>
  str& format(const str& fmt, Ts... args) {
    *this = getFormatted(fmt, args...);
    return *this;
  }
  static str getFormattedUnsafe(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
  static str getFormattedUnsafeV(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));

 private:
  friend struct jxStrFormat::TFormatInfo;
  explicit str(TStringData* adopt) : mData(adopt) {}
  void AddRef() const {
    if (mData) mData->mRefCount.fetch_add(1, std::memory_order_relaxed);
  }
  // Makes the buffer this string's own and able to hold `total` bytes plus the
  // NUL, growing geometrically. The caller has a buffer.
  TStringData* Writable(size_t total);
  void AppendBytes(const char* bytes, size_t n, int32_t codepoints);
  str& AppendCodePoint(int codepoint);
  bool Reaches(int pos) const;

  TStringData* mData;
};

inline str operator+(const char* text, const str& s) { return str(text) + s; }

// Writes the UTF-8 bytes (test failures and diagnostics print strings so).
std::ostream& operator<<(std::ostream& os, const str& s);

}  // namespace CV52

#include "base/strformat.h"
