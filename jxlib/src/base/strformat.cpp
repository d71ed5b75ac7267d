/*
 * Builds text from a printf-style format and tagged arguments. ProcessFormat copies the literal
 * run before the next conversion and has FindFormat record that conversion in TFormatInfo; the
 * caller then hands the selected argument to AppendConversion and repeats until ProcessFormat
 * answers false. AppendConversion parses the recorded text into a TSpec and picks a helper by
 * kind, which rebuilds a C conversion fitting the value. Positions kept between calls are code
 * points while copying uses byte offsets, so GetBfromU translates. The getFormattedUnsafe
 * functions bypass this and call vsnprintf directly.
 */
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/clocale.h"
#include "base/debug.h"
#include "base/str.h"

namespace CV52 {

namespace {

// A conversion runs from its '%' to the first of these characters, whatever stands between: "%ld"
// passes over 'l' and ends at 'd'.
constexpr const char kConversions[] = "cdieEfgGosuxXpn";

// The largest n' <= n that does not split a UTF-8 sequence of p.
size_t Utf8Floor(const char* p, size_t n) {
  while (n > 0 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Advances byte by byte so that a sequence cut short by the NUL leaves b on the NUL, not beyond
// it.
inline uint32_t NextOffset(const char* bytes, uint32_t b) {
  const int step = jx_utf8::sizeof_utf8_char(bytes + b);
  for (int k = 0; k < step && bytes[b] != 0; ++k) ++b;
  return b;
}

// Appends bytes with every "%%" made "%".
void AppendLiteral(str& out, const char* p, size_t n) {
  // run is the start of the bytes not yet copied. For "a%%b" the pair at 1 copies "a%" and moves
  // run to 3, and the tail copy adds "b".
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '%' && i + 1 < n && p[i + 1] == '%') {
      out.append(p + run, i + 1 - run);
      ++i;
      run = i + 1;
    }
  }
  if (run < n) out.append(p + run, n - run);
}

// C formatting of one value, in the C locale.
void AppendC(str& dest, const char* cfmt, ...) __attribute__((format(printf, 2, 3)));
void AppendC(str& dest, const char* cfmt, ...) {
  TCLocaleScope cLocale;
  char buf[256];
  va_list args;
  va_start(args, cfmt);
  va_list again;
  // The first vsnprintf uses up args, so the second pass for long text needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(buf, sizeof buf, cfmt, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof buf) {
    dest.append(buf, static_cast<unsigned long>(n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), cfmt, again);
    dest.append(big.data(), static_cast<unsigned long>(n));
  }
  va_end(again);
}

// The parts of a conversion that survive its rebuilding: flags, width and
// precision. Length modifiers, '*' and anything unknown are dropped (the
// argument's own type decides the modifier); 'h' and "hh" narrow the value as
// C would.
struct TSpec {
  // Room for the six distinct flags the parser accepts. Duplicates are dropped, so nflags cannot
  // pass 6; there is no closing NUL, so readers must go by nflags.
  char flags[6] = {};
  int nflags = 0;
  int width = -1;
  int precision = -1;
  int hcount = 0;
  char conv = 's';
  int askedWidth = -1;      // before the cap
  int askedPrecision = -1;  // before the cap

  bool Plain() const { return nflags == 0 && width < 0 && precision < 0 && hcount == 0; }

  // Reads what lies between the '%' and the last byte, which is the conversion. "%-08.3d" gives
  // flags '-' and '0', width 8 and precision 3.
  explicit TSpec(const str& spec) {
    const char* p = spec.get_utf8();
    const size_t n = static_cast<size_t>(spec.bytes());
    if (n < 2) return;
    conv = p[n - 1];
    enum { kFlags, kWidth, kPrecision } state = kFlags;
    bool starPrecision = false;
    for (size_t i = 1; i + 1 < n; ++i) {
      const char c = p[i];
      // strchr also finds the terminating NUL, hence the test for c != 0. A '0' is a flag until a
      // width has begun: in "%010d" the first is a flag, the second belongs to the width 10.
      if (state == kFlags && std::strchr("-+ #0'", c) && c != 0) {
        if (!std::memchr(flags, c, static_cast<size_t>(nflags))) flags[nflags++] = c;
      } else if (c >= '0' && c <= '9' && state != kPrecision) {
        state = kWidth;
        width = (width < 0 ? 0 : width);
        // Digits stop counting once the value reaches 1000000, which keeps it at 9999999 or less
        // and the int from overflowing.
        if (width < 1000000) width = width * 10 + (c - '0');
      } else if (c >= '0' && c <= '9') {
        if (precision < 1000000) precision = precision * 10 + (c - '0');
      } else if (c == '.') {
        state = kPrecision;
        precision = 0;
      } else if (c == '*') {
        if (state == kPrecision) starPrecision = true;
      } else if (c == 'h') {
        ++hcount;
      }
    }
    // The '.' has already set precision to 0. Going back to -1 makes "%.*f" print C's default of
    // six decimals instead of none.
    if (starPrecision) precision = -1;
    // A precision only ever shortens a text; a number's it lengthens.
    askedWidth = width;
    askedPrecision = precision;
    if (width > jxStrFormat::kFormatMaxWidth) width = jxStrFormat::kFormatMaxWidth;
    if (conv != 's' && precision > jxStrFormat::kFormatMaxWidth) precision = jxStrFormat::kFormatMaxWidth;
  }

  bool Cut() const { return width != askedWidth || precision != askedPrecision; }

  // "%" with the flags valid for conversion `c`, width and precision.
  int Prefix(char* out, const char* allowedFlags, bool withPrecision) const {
    // The caller adds the conversion letter at the returned index. Flags missing from allowedFlags
    // are left out, since C leaves a pair such as '#' with 'd' undefined.
    int k = 0;
    out[k++] = '%';
    for (int i = 0; i < nflags; ++i)
      if (std::strchr(allowedFlags, flags[i])) out[k++] = flags[i];
    if (width >= 0) k += std::snprintf(out + k, 16, "%d", width);
    if (precision >= 0 && withPrecision) k += std::snprintf(out + k, 16, ".%d", precision);
    out[k] = 0;
    return k;
  }
};

// Casting a double outside int's range is undefined in C++, so the ends are clamped and NaN gives
// 0: 3e9 becomes INT_MAX, -1.9 becomes -1.
int TruncToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT_MAX;
  if (d <= -2147483648.0) return INT_MIN;
  return static_cast<int>(d);
}

unsigned TruncToUnsigned(double d) {
  if (std::isnan(d) || d <= 0) return 0;
  if (d >= 4294967295.0) return UINT_MAX;
  return static_cast<unsigned>(d);
}

// `text` is NUL-terminated after its n bytes.
void AppendText(str& dest, const TSpec& spec, const char* text, size_t n) {
  // Without width or precision the bytes are copied as they are. Otherwise "%s" does the work, so
  // both numbers count bytes, not code points.
  if (spec.width < 0 && spec.precision < 0) {
    dest.append(text, static_cast<unsigned long>(n));
    return;
  }
  char f[48];
  int k = spec.Prefix(f, "-", true);
  std::strcpy(f + k, "s");
  AppendC(dest, f, text);
}

template <typename T>
void AppendNumber(str& dest, T v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  dest.append(buf, static_cast<unsigned long>(r.ptr - buf));
}

// Writes the argument in the natural form of its own type and then treats it as text, so a
// precision cuts characters: 12345 under "%.2s" gives "12".
void AppendDefaultText(str& dest, const TSpec& spec, const jxStrFormat::TArg& a) {
  using jxStrFormat::TArg;
  char buf[64];
  int n = 0;
  switch (a.cat) {
    case TArg::kInt: n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, static_cast<int>(a.i)).ptr - buf); break;
    case TArg::kLong: n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, a.i).ptr - buf); break;
    case TArg::kUInt:
      n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(a.u)).ptr - buf);
      break;
    case TArg::kULong:
    case TArg::kU64: n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, a.u).ptr - buf); break;
    case TArg::kFloat:
    case TArg::kDouble: {
      TCLocaleScope cLocale;
      n = std::snprintf(buf, sizeof buf, "%f", a.d);
      // snprintf returns the full length even when it cut the text, so n of 64 or more means buf
      // is incomplete and the value is formatted anew.
      if (n >= static_cast<int>(sizeof buf)) {
        // Only huge magnitudes print longer than the buffer.
        str whole;
        AppendC(whole, "%f", a.d);
        AppendText(dest, spec, whole.get_utf8(), static_cast<size_t>(whole.bytes()));
        return;
      }
      break;
    }
    case TArg::kPointer:
      n = a.p ? std::snprintf(buf, sizeof buf, "[%lx]", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(a.p)))
              : std::snprintf(buf, sizeof buf, "[null]");
      break;
    case TArg::kConstText:
    case TArg::kText:
      if (a.s) AppendText(dest, spec, a.s, std::strlen(a.s));
      else AppendText(dest, spec, "", 0);
      return;
    case TArg::kStr:
      if (spec.width < 0 && spec.precision < 0) dest += *a.string;
      else AppendText(dest, spec, a.string->get_utf8(), static_cast<size_t>(a.string->bytes()));
      return;
  }
  // to_chars writes no NUL, and AppendText's "%s" path needs one.
  buf[n] = 0;
  AppendText(dest, spec, buf, static_cast<size_t>(n));
}

// Reduces an argument to one code point: numbers are the code itself, texts give their first
// character, object pointers give '#'. A null text gives 0, for which AppendConversion adds
// nothing.
unsigned CharOf(const jxStrFormat::TArg& a) {
  using jxStrFormat::TArg;
  switch (a.cat) {
    case TArg::kInt:
    case TArg::kLong: return static_cast<unsigned>(a.i);
    case TArg::kUInt:
    case TArg::kULong:
    case TArg::kU64: return static_cast<unsigned>(a.u);
    case TArg::kFloat:
    case TArg::kDouble: return TruncToUnsigned(a.d);
    case TArg::kPointer: return '#';
    case TArg::kConstText:
    case TArg::kText: return a.s ? jx_utf8::to_utf32(a.s) : 0;
    case TArg::kStr: return (*a.string)[0];
  }
  return 0;
}

void AppendInteger(str& dest, const TSpec& spec, const jxStrFormat::TArg& a) {
  using jxStrFormat::TArg;
  // In C 'n' stores through its argument; here it yields no text and the argument is not touched.
  if (spec.conv == 'n') return;
  // The value and whether it is 64 bits wide.
  unsigned long long bits = 0;
  // A value that is not wide is cut back to 32 bits before printing. Otherwise the sign extension
  // of an int -1 would show under "%x" as sixteen f's instead of eight.
  bool wide = false;
  switch (a.cat) {
    case TArg::kInt: bits = static_cast<unsigned long long>(a.i); break;
    case TArg::kUInt: bits = a.u; break;
    case TArg::kLong:
      bits = static_cast<unsigned long long>(a.i);
      wide = true;
      break;
    case TArg::kULong:
      bits = a.u;
      wide = true;
      break;
    case TArg::kU64: bits = static_cast<uint32_t>(a.u); break;
    case TArg::kFloat:
    case TArg::kDouble: bits = static_cast<unsigned long long>(static_cast<long long>(TruncToInt(a.d))); break;
    case TArg::kPointer:
    case TArg::kConstText:
    case TArg::kText:
      bits = reinterpret_cast<uintptr_t>(a.p);
      wide = true;
      break;
    case TArg::kStr: bits = static_cast<unsigned long long>(static_cast<long long>(a.string->to_int(0))); break;
  }
  char f[48];
  if (spec.conv == 'p') {
    // C defines neither a precision nor flags other than '-' for 'p', so the rest is dropped.
    const int k = spec.Prefix(f, "-", false);
    std::strcpy(f + k, "p");
    const uintptr_t address = wide ? static_cast<uintptr_t>(bits) : static_cast<uint32_t>(bits);
    AppendC(dest, f, reinterpret_cast<void*>(address));
    return;
  }
  const bool isSigned = spec.conv == 'd' || spec.conv == 'i';
  if (isSigned) {
    // An unsigned 4294967295 becomes -1 here. After that 'h' keeps 16 bits (70000 becomes 4464)
    // and "hh" keeps 8 (200 becomes -56).
    long long v = wide ? static_cast<long long>(bits) : static_cast<int>(static_cast<uint32_t>(bits));
    if (spec.hcount == 1) v = static_cast<short>(v);
    if (spec.hcount >= 2) v = static_cast<signed char>(v);
    if (spec.Plain()) return AppendNumber(dest, v);
    const int k = spec.Prefix(f, "-+ 0'", true);
    // v is a long long whatever the argument was, so the rebuilt conversion must say "ll" or
    // vsnprintf would read the wrong type.
    std::snprintf(f + k, 8, "ll%c", spec.conv);
    AppendC(dest, f, v);
    return;
  }
  unsigned long long v = wide ? bits : static_cast<uint32_t>(bits);
  if (spec.hcount == 1) v = static_cast<unsigned short>(v);
  if (spec.hcount >= 2) v = static_cast<unsigned char>(v);
  if (spec.Plain() && spec.conv == 'u') return AppendNumber(dest, v);
  const int k = spec.Prefix(f, spec.conv == 'u' ? "-0'" : "-0#", true);
  std::snprintf(f + k, 8, "ll%c", spec.conv);
  AppendC(dest, f, v);
}

void AppendFloat(str& dest, const TSpec& spec, const jxStrFormat::TArg& a, bool longKind) {
  using jxStrFormat::TArg;
  double v = 0;
  switch (a.cat) {
    case TArg::kInt:
    case TArg::kLong: v = static_cast<double>(a.i); break;
    case TArg::kUInt:
    case TArg::kULong:
    case TArg::kU64: v = static_cast<double>(a.u); break;
    case TArg::kFloat:
    case TArg::kDouble: v = a.d; break;
    case TArg::kPointer:
    case TArg::kText: v = static_cast<double>(reinterpret_cast<uintptr_t>(a.p)); break;
    case TArg::kConstText:
      v = longKind ? static_cast<double>(str(a.s).to_float(0)) : static_cast<double>(reinterpret_cast<uintptr_t>(a.p));
      break;
    case TArg::kStr: v = a.string->to_float(0); break;
  }
  char f[48];
  const bool exponent = spec.conv == 'e' || spec.conv == 'E';
  // v is a double, so no length modifier is added, even for an 'L' conversion. Grouping is not
  // defined for 'e' and 'E' and is left out there.
  const int k = spec.Prefix(f, exponent ? "-+ #0" : "-+ #0'", true);
  f[k] = spec.conv;
  f[k + 1] = 0;
  AppendC(dest, f, v);
}

}  // namespace

namespace jxStrFormat {

// Moves k (code points) and b (bytes) together from `from` to the next conversion. On failure
// info->end keeps its old value, which ProcessFormat relies on to find the tail; start may already
// have changed.
bool FindFormat(TFormatInfo* info, const str& fmt, int from) {
  if (fmt.empty() || from < 0 || from >= fmt.length_u()) return false;
  const char* s = fmt.get_utf8();
  uint32_t b = fmt.GetData()->GetBfromU(static_cast<uint32_t>(from));
  int k = from;
  while (s[b] != 0) {
    if (s[b] == '%') {
      // Both characters of "%%" are stepped over together, so the second cannot open a conversion.
      if (s[b + 1] != '%') break;
      b += 2;
      k += 2;
      continue;
    }
    b = NextOffset(s, b);
    ++k;
  }
  if (s[b] == 0) return false;
  info->start = k;
  // "%2%" names argument 2 directly. It does not draw from nextArg, so in "%2% %d" the "%d" still
  // gets argument 1.
  if (jx_utf8::is_digit(static_cast<unsigned char>(s[b + 1])) && s[b + 2] == '%') {
    info->end = k + 2;
    info->argIndex = s[b + 1] - '0';
    info->spec = "%s";
    info->kind = kKindText;
    return true;
  }
  info->argIndex = -1;
  uint32_t cb = b;
  int ck = k;
  // The test for NUL must come first, since strchr would find a NUL at the end of kConversions and
  // end the scan as if on a conversion.
  while (s[cb] != 0 && !std::strchr(kConversions, s[cb])) {
    cb = NextOffset(s, cb);
    ++ck;
  }
  if (s[cb] == 0) return false;
  info->end = ck;
  info->spec = str(s + b, cb + 1 - b);
  switch (s[cb]) {
    case 'c': info->kind = kKindChar; break;
    case 's': info->kind = kKindText; break;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'G': info->kind = s[cb - 1] == 'L' ? kKindLongFloat : kKindFloat; break;
    default: info->kind = kKindInteger; break;
  }
  return true;
}

namespace {

// Cuts the text at kFormatMaxOutput bytes once it has grown past them, and
// stops the run; true when it did.
bool LimitOutput(TFormatInfo* info) {
  const int32_t n = info->out.bytes();
  if (n <= kFormatMaxOutput) return false;
  const size_t keep = Utf8Floor(info->out.get_utf8(), static_cast<size_t>(kFormatMaxOutput));
  info->out = str(info->out.get_utf8(), static_cast<unsigned long>(keep));
  info->stopped = true;
  jxWriteDbg(str::getFormatted("str::getFormatted: the text grew past %d bytes; cut there, the rest of the format "
                               "is not processed",
                               kFormatMaxOutput));
  return true;
}

}  // namespace

bool ProcessFormat(TFormatInfo* info, const str& fmt) {
  // LimitOutput comes first because the caller may have appended a conversion since the previous
  // call.
  if (info->stopped || LimitOutput(info)) return false;
  const int from = info->start;
  const char* s = fmt.get_utf8();
  if (FindFormat(info, fmt, from)) {
    if (info->start > from) {
      const uint32_t a = fmt.GetData()->GetBfromU(static_cast<uint32_t>(from));
      const uint32_t b = fmt.GetData()->GetBfromU(static_cast<uint32_t>(info->start));
      AppendLiteral(info->out, s + a, b - a);
    }
    if (info->argIndex == -1) info->argIndex = info->nextArg++;
    info->start = info->end + 1;
    return !LimitOutput(info);
  }
  // No complete conversion is left. An unfinished one, as in "50%", has moved start, so the tail
  // is taken from end + 1 and its '%' is printed as text. On a first call end is -1 and the tail
  // is the whole format.
  if (info->end + 1 < fmt.length_u()) {
    const uint32_t a = fmt.GetData()->GetBfromU(static_cast<uint32_t>(info->end + 1));
    AppendLiteral(info->out, s + a, static_cast<size_t>(fmt.bytes()) - a);
  }
  LimitOutput(info);
  return false;
}

void AppendConversion(TFormatInfo& info, const TArg& arg, str& dest) {
  const TSpec spec(info.spec);
  if (spec.Cut() && !info.widthCutLogged) {
    info.widthCutLogged = true;
    // The conversion may be anything up to the whole format: a long one is
    // shown by its beginning.
    const size_t n = static_cast<size_t>(info.spec.bytes());
    const size_t shown = Utf8Floor(info.spec.get_utf8(), n > 24 ? 16 : n);
    jxWriteDbg(str::getFormatted("str::getFormatted: conversion '%s%s' asks for a width or precision above %d; cut "
                                 "to %d",
                                 str(info.spec.get_utf8(), static_cast<unsigned long>(shown)), shown < n ? "..." : "",
                                 kFormatMaxWidth, kFormatMaxWidth));
  }
  switch (info.kind) {
    case kKindChar: {
      char enc[4];
      const unsigned cp = CharOf(arg);
      const int n = jx_utf8::to_utf8(cp, enc);
      // Code point 0 would put a NUL inside the text, so it adds nothing.
      if (cp != 0 && n > 0) dest.append(enc, static_cast<unsigned long>(n));
      return;
    }
    case kKindInteger: AppendInteger(dest, spec, arg); return;
    case kKindFloat:
    case kKindLongFloat: AppendFloat(dest, spec, arg, info.kind == kKindLongFloat); return;
    default: AppendDefaultText(dest, spec, arg); return;
  }
}

}  // namespace jxStrFormat

str str::getFormatted(const str& fmt) {
  str r;
  // Without arguments the conversions stay as written: "100%% %d" becomes "100% %d".
  AppendLiteral(r, fmt.get_utf8(), static_cast<size_t>(fmt.bytes()));
  return r;
}

// The format must match the arguments, since nothing is checked or converted here. A null format
// or a vsnprintf failure gives an empty string. Text up to 1023 bytes comes from the stack buffer;
// longer text is printed again from the copied list, straight into storage of n + 1 bytes.
str str::getFormattedUnsafeV(const char* fmt, va_list args) {
  if (!fmt) return str();
  TCLocaleScope cLocale;
  char buf[1024];
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  if (n < 0) {
    va_end(again);
    return str();
  }
  if (static_cast<size_t>(n) < sizeof buf) {
    va_end(again);
    return str(buf);
  }
  TStringData* d = TStringData::WithCapacity(static_cast<size_t>(n) + 1);
  std::vsnprintf(d->mBytes, static_cast<size_t>(d->mCapacity), fmt, again);
  va_end(again);
  return str(d);
}

str str::getFormattedUnsafe(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  str r = getFormattedUnsafeV(fmt, args);
  va_end(args);
  return r;
}

}  // namespace CV52
