// Searching and editing of str, in code-point positions.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/str.h"

namespace CV52 {

namespace {

// Folds ASCII alone, so 'A' equals 'a' but accented letters compare exactly.
inline unsigned FoldAscii(unsigned c) { return c < 128 ? jx_utf8::to_lower(c) : c; }

// Offset just past the sequence at b, never past the NUL.
inline uint32_t NextCharOffset(const char* bytes, uint32_t b) {
  return static_cast<uint32_t>(jx_utf8::next_char(bytes + b) - bytes);
}

}  // namespace

// Answers the code-point position of the match, one past it with kPastMatch, or -1. A start beyond
// the text fails going forward but moves to the last character going backward; kAnchored tests one
// position and gives up.
int str::find(int codepoint, StrFlag flags, int start) const {
  if (empty()) return -1;
  const int len = length_u();
  int k = absolutestart(start, flags);
  const bool back = flags.Has(kBackwards);
  if (k >= len) {
    if (!back) return -1;
    k = len - 1;
  }
  const bool ic = flags.Has(kIgnoreCase);
  const unsigned want = ic ? FoldAscii(static_cast<unsigned>(codepoint)) : static_cast<unsigned>(codepoint);
  const int past = flags.Has(kPastMatch) ? 1 : 0;
  const char* bytes = mData->mBytes;
  if (!back) {
    // b follows k one character at a time; the backward loop has to look the byte offset up anew
    // for each position.
    for (uint32_t b = mData->GetBfromU(static_cast<uint32_t>(k)); k < len; ++k, b = NextCharOffset(bytes, b)) {
      const unsigned c = jx_utf8::to_utf32(bytes + b);
      if (c == 0) break;
      if ((ic ? FoldAscii(c) : c) == want) return k + past;
      if (flags.Has(kAnchored)) return -1;
    }
    return -1;
  }
  for (; k >= 0; --k) {
    const unsigned c = jx_utf8::to_utf32(bytes + mData->GetBfromU(static_cast<uint32_t>(k)));
    if (c == 0) break;
    if ((ic ? FoldAscii(c) : c) == want) return k + past;
    if (flags.Has(kAnchored)) return -1;
  }
  return -1;
}

int str::find(const str& what, StrFlag flags, int start) const {
  if (empty()) return -1;
  const int len = length_u();
  int k = absolutestart(start, flags);
  const bool back = flags.Has(kBackwards);
  if (k >= len) {
    if (!back) return -1;
    k = len - 1;
  }
  const bool ic = flags.Has(kIgnoreCase);
  const int n = what.length_u();
  str w = what;
  if (ic) w.downcase();
  const char* wb = w.get_utf8();
  const size_t wn = static_cast<size_t>(w.bytes());
  const char* bytes = mData->mBytes;
  const size_t lenB = static_cast<size_t>(mData->GetLength_B());

  // b is a byte offset on a character boundary. The exact case needs wn bytes left before memcmp
  // may run. The other compares folded characters until the sought text ends; running out of
  // searched text yields 0, which differs from cw and fails. An empty text matches at once in
  // both.
  auto matches = [&](uint32_t b) {
    if (!ic) return lenB - b >= wn && std::memcmp(bytes + b, wb, wn) == 0;
    uint32_t sb = b;
    for (const char* wp = wb;; wp += jx_utf8::sizeof_utf8_char(wp)) {
      const unsigned cw = jx_utf8::to_utf32(wp);
      if (cw == 0) return true;
      if (FoldAscii(jx_utf8::to_utf32(bytes + sb)) != cw) return false;
      sb = NextCharOffset(bytes, sb);
    }
  };
  const int past = flags.Has(kPastMatch) ? n : 0;

  if (!back) {
    // The last useful start is len - n: with 5 characters and 2 sought it is 3. If n exceeds len
    // the loop does not run.
    for (uint32_t b = mData->GetBfromU(static_cast<uint32_t>(k)); k <= len - n; ++k, b = NextCharOffset(bytes, b)) {
      if (jx_utf8::to_utf32(bytes + b) == 0) return -1;
      if (matches(b)) return k + past;
      if (flags.Has(kAnchored)) return -1;
    }
    return -1;
  }
  // Going backward there is no such limit; matches() rejects starts too near the end. Seeking "ab"
  // in "abab" from 3 fails there and at 2 succeeds.
  for (; k >= 0; --k) {
    const uint32_t b = mData->GetBfromU(static_cast<uint32_t>(k));
    if (jx_utf8::to_utf32(bytes + b) == 0) return -1;
    if (matches(b)) return k + past;
    if (flags.Has(kAnchored)) return -1;
  }
  return -1;
}

int str::find_first_of(const str& set, int start) const {
  if (empty() || set.empty()) return -1;
  const int len = length_u();
  int k = absolutestart(start, kNoFlags);
  if (k >= len) return -1;
  std::vector<unsigned> wanted;
  const char* sp = set.get_utf8();
  for (uint32_t b = 0; sp[b] != 0; b = NextCharOffset(sp, b)) wanted.push_back(jx_utf8::to_utf32(sp + b));
  std::sort(wanted.begin(), wanted.end());
  const char* bytes = mData->mBytes;
  for (uint32_t b = mData->GetBfromU(static_cast<uint32_t>(k)); k < len; ++k, b = NextCharOffset(bytes, b))
    if (std::binary_search(wanted.begin(), wanted.end(), jx_utf8::to_utf32(bytes + b))) return k;
  return -1;
}

// `with` is taken by value and `what` is copied, so either may be this string while its bytes are
// rewritten. After a forward replacement the search resumes past the inserted text, so replacing
// "a" by "aa" comes to an end.
str& str::replace(const str& what, str with, StrFlag flags, int start) {
  if (empty()) return *this;
  // Where the replacement goes when the search answers past the match is not
  // meaningful, so the match itself is replaced.
  flags.mFlags &= ~kPastMatch;
  const str sought(what);  // `what` may be this very string
  const int32_t whatB = sought.bytes(), withB = with.bytes();
  const int32_t whatU = sought.length_u(), withU = with.length_u();
  const int32_t dB = withB - whatB;
  const int32_t dU = withU - whatU;
  for (;;) {
    const int p = find(sought, flags, start);
    if (p < 0) break;
    const uint32_t o = mData->GetBfromU(static_cast<uint32_t>(p));
    const int32_t lenB = mData->GetLength_B();
    if (static_cast<int64_t>(o) + whatB > lenB) break;
    // A negative count means the code-point length is not known and is stored as -1 again; a known
    // one is adjusted by dU without recounting.
    const int32_t oldU = mData->mLengthU.load(std::memory_order_relaxed);
    TStringData* d = Writable(static_cast<size_t>(lenB + (dB > 0 ? dB : 0)));
    // Moves the tail with its NUL before the new bytes are written. Replacing "b" in "abcde" by
    // "XYZ" moves 4 bytes from offset 2 to 4.
    if (dB != 0) std::memmove(d->mBytes + o + withB, d->mBytes + o + whatB, static_cast<size_t>(lenB) - o - whatB + 1);
    std::memcpy(d->mBytes + o, with.get_utf8(), static_cast<size_t>(withB));
    d->DirtyOffset(static_cast<uint32_t>(p));
    d->set_length_u(oldU >= 0 ? oldU + dU : -1);
    d->set_length_b(lenB + dB);
    if (!flags.Has(kAllMatches)) break;
    if (flags.Has(kBackwards)) {
      // Position -1 would mean "the last code point" and search the text again.
      if (p == 0) break;
      start = p - 1;
    } else {
      // An empty search text matches everywhere: step past one code point so
      // every position is replaced once and the loop ends.
      start = p + withU + (whatU == 0 ? 1 : 0);
    }
  }
  return *this;
}

// A negative pos counts from the end and stops at 0, so -5 on "abc" means 0; a pos at or past the
// end changes nothing. A negative count means the rest.
str& str::erase(int pos, int count) {
  if (empty()) return *this;
  const int len = length_u();
  int p = pos;
  if (p < 0) p = std::max(p + len, 0);
  if (p >= len) return *this;
  if (count < 0) count = len - p;
  const int32_t lenB = mData->GetLength_B();
  const uint32_t o = mData->GetBfromU(static_cast<uint32_t>(p));
  // The 64-bit sum keeps a count near INT_MAX from overflowing. Text behind the range is moved
  // down with its NUL; if there is none, the text is cut at o.
  if (static_cast<int64_t>(p) + count < len) {
    uint32_t e = o;
    for (int k = 0; k < count; ++k) e = NextCharOffset(mData->mBytes, e);
    TStringData* d = Writable(static_cast<size_t>(lenB));
    std::memmove(d->mBytes + o, d->mBytes + e, static_cast<size_t>(lenB) - e + 1);
    d->set_length_b(lenB - static_cast<int32_t>(e - o));
    d->set_length_u(len - count);
  } else {
    TStringData* d = Writable(static_cast<size_t>(lenB));
    d->mBytes[o] = 0;
    d->set_length_u(p);
    d->set_length_b(static_cast<int32_t>(o));
  }
  mData->DirtyOffset(static_cast<uint32_t>(p));
  return *this;
}

// Both ends are handled by concatenation, so the byte moves deal with a p inside the text. value
// is a separate str, which lets a string be inserted into itself.
str& str::insert(int pos, str value) {
  if (value.empty()) return *this;
  const int p = absolutepos(pos);
  if (p == 0) return *this = value + *this;
  const int len = length_u();
  if (p >= len) return *this += value;
  const uint32_t o = mData->GetBfromU(static_cast<uint32_t>(p));
  const int32_t lenB = mData->GetLength_B();
  const int32_t vB = value.bytes();
  const int32_t vU = value.length_u();
  TStringData* d = Writable(static_cast<size_t>(lenB) + static_cast<size_t>(vB));
  std::memmove(d->mBytes + o + vB, d->mBytes + o, static_cast<size_t>(lenB) - o + 1);
  std::memcpy(d->mBytes + o, value.get_utf8(), static_cast<size_t>(vB));
  d->set_length_b(lenB + vB);
  d->set_length_u(len + vU);
  d->DirtyOffset(static_cast<uint32_t>(p));
  return *this;
}

// Code point 0 cuts the text at p, and a position equal to the length appends. One beyond it, or a
// code point that cannot be encoded, changes nothing.
str& str::setchar(int pos, int codepoint) {
  const int len = length_u();
  const int p = absolutepos(pos);
  if (codepoint == 0) return erase(p, -1);
  if (p == len) return *this += codepoint;
  if (p > len) return *this;
  char enc[4];
  const int n = jx_utf8::to_utf8(static_cast<unsigned>(codepoint), enc);
  if (n == 0) return *this;
  const uint32_t o = mData->GetBfromU(static_cast<uint32_t>(p));
  const int32_t old = static_cast<int32_t>(NextCharOffset(mData->mBytes, o) - o);
  const int32_t lenB = mData->GetLength_B();
  TStringData* d = Writable(static_cast<size_t>(lenB - old + n));
  // Equal sizes overwrite in place and leave later offsets valid. Putting a two-byte character
  // over 'e' first moves the tail up by one. The code-point count is the same either way.
  if (old != n) {
    std::memmove(d->mBytes + o + n, d->mBytes + o + old, static_cast<size_t>(lenB) - o - old + 1);
    d->set_length_b(lenB - old + n);
    d->DirtyOffset(static_cast<uint32_t>(p));
  }
  std::memcpy(d->mBytes + o, enc, static_cast<size_t>(n));
  return *this;
}

// A count of -1 means the rest and a larger one is cut to it; other negative counts give an empty
// string.
str str::substr(int pos, int count) const {
  if (empty()) return str();
  const int len = length_u();
  const int p = absolutepos(pos);
  if (p >= len) return str();
  if (count == -1) count = len - p;
  const int m = std::min(count, len - p);
  if (m <= 0) return str();
  const uint32_t o = mData->GetBfromU(static_cast<uint32_t>(p));
  const uint32_t e = mData->GetBfromU(static_cast<uint32_t>(p + m));
  str r(mData->mBytes + o, e - o);
  r.mData->set_length_u(m);
  return r;
}

// Bytes of multi-byte characters lie outside 'A' to 'Z', so a bytewise pass changes ASCII letters
// alone and keeps lengths and offsets.
str& str::downcase() {
  if (empty()) return *this;
  TStringData* d = Writable(static_cast<size_t>(mData->GetLength_B()));
  for (char* p = d->mBytes; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + ('a' - 'A'));
  return *this;
}

}  // namespace CV52
