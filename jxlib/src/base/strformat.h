// Typed printf-style formatting into str. Each conversion of the format is
// filled from one argument; since the argument's type is known, a value of a
// kind that does not match its conversion is converted by fixed rules instead
// of being misread, and the C conversion is rebuilt for the real type.
//
// Formats come from string tables and scripts, so what one may produce is
// bounded: the width of a conversion, and the precision of a number, at
// kFormatMaxWidth characters; the whole text at kFormatMaxOutput bytes, where
// formatting stops. Each cut is logged, once per formatting run.
#pragma once

#include <cstdint>
#include <type_traits>

namespace CV52 {

class str;

namespace jxStrFormat {

constexpr int32_t kFormatMaxWidth = 4096;
constexpr int32_t kFormatMaxOutput = 8 << 20;

enum EKind { kKindText = 0, kKindChar = 1, kKindInteger = 2, kKindFloat = 3, kKindLongFloat = 4 };

// The state of one formatting run. Positions are code points of the format.
struct TFormatInfo {
  int32_t start = 0;     // where the next literal run begins
  int32_t end = -1;      // last character of the current conversion
  int32_t argIndex = -1; // 1-based argument of the current conversion; -1 the next in sequence
  int32_t nextArg = 1;   // next argument taken in sequence
  str spec;              // "%" through the conversion character
  str out;               // the text produced so far
  int32_t kind = kKindText;
  bool widthCutLogged = false;  // a width or precision was cut (logged once)
  bool stopped = false;         // the text reached kFormatMaxOutput: no more is added
};

bool FindFormat(TFormatInfo* info, const str& fmt, int from);
bool ProcessFormat(TFormatInfo* info, const str& fmt);

// One argument, reduced to the column of the conversion table it falls in.
struct TArg {
  enum ECategory {
    kInt,        // int and everything narrower, enumerations
    kUInt,       // unsigned int and everything narrower
    kLong,       // long, long long
    kULong,      // unsigned long
    kU64,        // unsigned long long
    kFloat,
    kDouble,
    kPointer,    // any object pointer
    kConstText,  // const char*
    kText,       // char*
    kStr,
  };
  ECategory cat;
  union {
    long long i;
    unsigned long long u;
    double d;
    const void* p;
    const char* s;
    const str* string;
  };
};

inline TArg MakeArg(const str& v) {
  TArg a;
  a.cat = TArg::kStr;
  a.string = &v;
  return a;
}
inline TArg MakeArg(const char* v) {
  TArg a;
  a.cat = TArg::kConstText;
  a.s = v;
  return a;
}
inline TArg MakeArg(char* v) {
  TArg a;
  a.cat = TArg::kText;
  a.s = v;
  return a;
}
inline TArg MakeArg(float v) {
  TArg a;
  a.cat = TArg::kFloat;
  a.d = v;
  return a;
}
inline TArg MakeArg(double v) {
  TArg a;
  a.cat = TArg::kDouble;
  a.d = v;
  return a;
}
inline TArg MakeArg(long double v) { return MakeArg(static_cast<double>(v)); }
inline TArg MakeArg(decltype(nullptr)) {
  TArg a;
  a.cat = TArg::kPointer;
  a.p = nullptr;
  return a;
}
template <typename T>
inline TArg MakeArg(T* v) {
  TArg a;
  a.cat = TArg::kPointer;
  a.p = const_cast<const void*>(static_cast<const volatile void*>(v));
  return a;
}
template <typename T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
inline TArg MakeArg(T v) {
  TArg a;
  if constexpr (std::is_enum_v<T>) {
    a.cat = TArg::kInt;
    a.i = static_cast<int>(v);
  } else if constexpr (std::is_same_v<T, unsigned long long>) {
    a.cat = TArg::kU64;
    a.u = v;
  } else if constexpr (std::is_same_v<T, unsigned long>) {
    a.cat = TArg::kULong;
    a.u = v;
  } else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, long long>) {
    a.cat = TArg::kLong;
    a.i = v;
  } else if constexpr (std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
    a.cat = TArg::kUInt;
    a.u = v;
  } else {
    a.cat = TArg::kInt;
    a.i = static_cast<int>(v);
  }
  return a;
}

// Appends the text of the current conversion (info.spec, info.kind) for one
// argument to dest.
void AppendConversion(TFormatInfo& info, const TArg& arg, str& dest);

// The text of the current conversion for one value.
template <typename T>
str HandleType(TFormatInfo* info, T value) {
  str r;
  AppendConversion(*info, MakeArg(value), r);
  return r;
}

}  // namespace jxStrFormat

template <typename T1, typename... Ts>
str str::getFormatted(const str& fmt, T1 a1, Ts... args) {
  constexpr int n = 1 + static_cast<int>(sizeof...(Ts));
  const jxStrFormat::TArg table[n] = {jxStrFormat::MakeArg(a1), jxStrFormat::MakeArg(args)...};
  jxStrFormat::TFormatInfo info;
  info.out.reserve(static_cast<unsigned>(fmt.bytes()) + 32);
  while (jxStrFormat::ProcessFormat(&info, fmt)) {
    const int k = (info.argIndex >= 2 && info.argIndex <= n) ? info.argIndex : 1;
    jxStrFormat::AppendConversion(info, table[k - 1], info.out);
  }
  return info.out;
}

}  // namespace CV52
