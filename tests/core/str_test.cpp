/*
 * Checks str and the jx_utf8 helpers against fixed examples: construction, indexing by code point,
 * editing, comparing, decoding and parsing numbers. Texts are compared by their bytes, while
 * GetData() shows whether two strings share a buffer or a string has none at all. Lengths are
 * often checked beside the text, because str counts code points separately from bytes. The tests
 * don't depend on each other's order; one runs under a changed process locale held by a guard, and
 * the last reads a single buffer from four threads.
 */
#include "base/str.h"

#include <gtest/gtest.h>

#include "support/locale_guard.h"
#include "support/str_text.h"

#include <clocale>
#include <limits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using CV52::str;

namespace {

// a, e-acute, euro sign, grinning face: 1 + 2 + 3 + 4 bytes.
const char kFour[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

using jxtest::S;

}  // namespace

TEST(Str, EmptyForms) {
  str none;
  str blank("");
  str nul(static_cast<const char*>(nullptr));
  for (const str* s : {&none, &blank, &nul}) {
    EXPECT_TRUE(s->empty());
    EXPECT_EQ(s->bytes(), 0);
    EXPECT_EQ(s->length_u(), 0);
    ASSERT_NE(s->get_utf8(), nullptr);
    EXPECT_STREQ(s->get_utf8(), "");
    EXPECT_TRUE(s->is_ascii());
  }
  // Only GetData() tells these apart: a default string has no buffer, while "" and a null pointer
  // each get one. Comparison must treat them as equal all the same.
  EXPECT_EQ(none.GetData(), nullptr);
  EXPECT_NE(blank.GetData(), nullptr);
  EXPECT_NE(nul.GetData(), nullptr);
  EXPECT_TRUE(none == blank);
  EXPECT_TRUE(blank == nul);
  EXPECT_EQ(none.compare(blank), 0);
  EXPECT_FALSE(none < blank);
  EXPECT_FALSE(blank < none);
}

TEST(Str, FourCodePointLengthsAndPositions) {
  const str s(kFour);
  EXPECT_EQ(s.length_u(), 4);
  EXPECT_EQ(s.bytes(), 10);
  EXPECT_FALSE(s.is_ascii());
  struct {
    int pos;
    unsigned cp;
  } cases[] = {
      {0, 0x61},  {1, 0xE9},  {2, 0x20AC}, {3, 0x1F600}, {4, 0},  {100, 0},
      {-1, 0x1F600}, {-2, 0x20AC}, {-4, 0x61}, {-9, 0x61},  {str::kDefaultPos, 0x61},
  };
  // Reading past the end gives 0, not an error, and -9 clamps to the first code point, which the
  // default position reads as well.
  for (const auto& c : cases) EXPECT_EQ(s[c.pos], c.cp) << "pos " << c.pos;
  // The position cache must answer the same in any visiting order.
  const unsigned want[] = {0x61, 0xE9, 0x20AC, 0x1F600};
  for (int pos : {3, 1, 2, 0, 3, 2, 1}) EXPECT_EQ(s[pos], want[pos]);
  EXPECT_EQ(str()[0], 0u);
  EXPECT_EQ(s.absolutepos(-2), 2);
  EXPECT_EQ(s.absolutepos(-20), 0);
  // Position 2 lies after 1 + 2 bytes, so the pointer shows the last seven of the ten.
  EXPECT_EQ(std::string(s.GetPfromU(2)), "\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(Str, FromCodePoint) {
  struct {
    int cp;
    // The values sit on both sides of each change in encoded size, such as 0x7FF with two bytes
    // and 0x800 with three, and around the code points that have no encoding.
    int bytes;
  } cases[] = {{0x41, 1}, {0xE9, 2}, {0x7FF, 2}, {0x800, 3}, {0x20AC, 3}, {0xFFFD, 3},
               {0x10000, 4}, {0x10FFFF, 4}, {0, 0}, {0xFEFF, 0}, {0xFFFE, 0}, {0xFFFF, 0},
               {0x110000, 0}, {-1, 0}};
  for (const auto& c : cases) {
    const str s(c.cp);
    EXPECT_EQ(s.bytes(), c.bytes) << std::hex << c.cp;
    if (c.bytes == 0) {
      // A code point without an encoding leaves the string with no buffer, like str() and unlike
      // str("").
      EXPECT_EQ(s.GetData(), nullptr) << std::hex << c.cp;
    } else {
      EXPECT_EQ(s.length_u(), 1);
      EXPECT_EQ(s[0], static_cast<unsigned>(c.cp));
    }
  }
}

TEST(Str, AppendCodePoint) {
  str s("ab");
  s += 0x20AC;
  EXPECT_EQ(S(s), "ab\xE2\x82\xAC");
  EXPECT_EQ(s.length_u(), 3);
  s += 0xFEFF;  // no encoding: unchanged, its counted length too
  s += 0;
  EXPECT_EQ(s.length_u(), 3);
  EXPECT_EQ(s.bytes(), 5);
  str none;
  none += 'x';
  EXPECT_EQ(S(none), "x");
  EXPECT_EQ(S(str("a") + 0xE9), "a\xC3\xA9");
}

TEST(Str, CopyOnWriteIsolation) {
  str a("hello");
  str b = a;
  EXPECT_EQ(a.GetData(), b.GetData());  // copies share
  b += " world";
  EXPECT_EQ(S(a), "hello");
  EXPECT_EQ(S(b), "hello world");

  // Every editing operation leaves the other holder alone.
  const std::vector<std::pair<const char*, void (*)(str&)>> edits = {
      {"+=str", [](str& s) { s += str("!"); }},
      {"+=cp", [](str& s) { s += 0x263A; }},
      {"append", [](str& s) { s.append("xyz", 2); }},
      {"replace", [](str& s) { s.replace(str("l"), str("L"), str::kAllMatches); }},
      {"erase", [](str& s) { s.erase(1, 2); }},
      {"insert", [](str& s) { s.insert(2, str("--")); }},
      {"setchar", [](str& s) { s.setchar(0, 'J'); }},
      {"downcase", [](str& s) { s.downcase(); }},
      {"reserve", [](str& s) { s.reserve(1000); }},
  };
  for (const auto& [name, edit] : edits) {
    str orig("HeLLo");
    str copy = orig;
    edit(copy);
    EXPECT_EQ(S(orig), "HeLLo") << name;
    EXPECT_EQ(orig.length_u(), 5) << name;
  }

  str self("abc");
  // Here the text to append is the string's own buffer, which may have to grow. The source must
  // stay readable until it is copied.
  self += self;
  EXPECT_EQ(S(self), "abcabc");
  // The pointer leads into the buffer being appended to: two bytes from offset 1 of "abcabc" are
  // "bc".
  self.append(self.get_utf8() + 1, 2);
  EXPECT_EQ(S(self), "abcabcbc");
  const str& alias = self;
  self = alias;  // assignment to itself
  EXPECT_EQ(S(self), "abcabcbc");
}

TEST(Str, Concatenation) {
  str none;
  const str abc("abc");
  // With one side empty, the result shares the other side's buffer instead of copying it.
  EXPECT_EQ((none + abc).GetData(), abc.GetData());
  EXPECT_EQ((abc + none).GetData(), abc.GetData());
  const str both = abc + str(kFour);
  // 3 + 10 bytes, but 3 + 4 code points.
  EXPECT_EQ(both.bytes(), 13);
  EXPECT_EQ(both.length_u(), 7);
  EXPECT_EQ(S("x" + abc), "xabc");
  str grow;
  grow += abc;
  EXPECT_EQ(grow.GetData(), abc.GetData());
  grow += str();
  EXPECT_EQ(S(grow), "abc");
  // An explicit size keeps the zero in the middle, where a plain C string would end after two
  // bytes.
  str bytes("ab\0cd", 5);
  EXPECT_EQ(bytes.bytes(), 5);
}

TEST(Str, Compare) {
  struct {
    str a, b;
    int flags;
    int sign;
  } cases[] = {
      {str(), str(), 0, 0},
      {str(), str(""), 0, 0},
      {str(""), str(), 0, 0},
      {str(), str("a"), 0, -1},
      {str("a"), str(), 0, 1},
      {str("abc"), str("abc"), 0, 0},
      {str("abc"), str("abd"), 0, -1},
      {str("abc"), str("ABD"), str::kIgnoreCase, -1},
      {str("ABC"), str("abc"), str::kIgnoreCase, 0},
      {str("ABC"), str("abc"), 0, -1},
      {str("ab"), str("abc"), 0, -1},
      {str("\xC3\x89"), str("\xC3\xA9"), str::kIgnoreCase, -1},  // non-ASCII never folds
      {str("\xC3\xA9"), str("z"), 0, 1},                         // bytes compare unsigned
  };
  for (const auto& c : cases) {
    const int r = c.a.compare(c.b, str::StrFlag(static_cast<str::EStrFlags>(c.flags)));
    // Only the sign of compare() is promised, so the result is brought down to -1, 0 or 1 first.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << S(c.a) << " vs " << S(c.b);
  }
  EXPECT_FALSE(str("abc") == str("ABC"));
  EXPECT_TRUE(str("abc") == "abc");
  EXPECT_TRUE(str() == "");
  EXPECT_TRUE(str("a") < str("b"));
}

TEST(Str, Utf8Decoding) {
  struct {
    const char* bytes;
    unsigned cp;
    // The size follows from the lead byte alone, even when bytes are missing: "\xE2\x82" reports 3
    // though it holds two. A walk that trusted it at the end of a text would step over the
    // terminator.
    int size;
  } cases[] = {
      {"", 0, 0},
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xC3\x41", 0, 2},          // lead byte without its continuation
      {"\x80", 0, 1},              // stray continuation byte
      {"\xBF", 0, 1},
      {"\xE2\x82", 0, 3},          // truncated by the end
      {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xF0\x9F\x98", 0, 4},
      {"\xFF\x80\x80\x80", 0x1C0000 | 0, 4},  // 0xF8..0xFF lead four-byte forms
      {"\xC0\x80", 0, 2},          // overlong NUL is not rejected: it decodes to 0
      {"\xED\xA0\x80", 0xD800, 3},  // surrogates pass
  };
  for (const auto& c : cases) {
    // A well-formed pair joins the payload bits: 0xC3 0xA9 gives 3 * 64 + 0x29 = 0xE9. The message
    // gives the row's index, since some of the inputs can't be printed.
    EXPECT_EQ(jx_utf8::to_utf32(c.bytes), c.cp) << "case " << &c - cases;
    EXPECT_EQ(jx_utf8::sizeof_utf8_char(c.bytes), c.size) << "case " << &c - cases;
  }
  EXPECT_TRUE(jx_utf8::is_space(0xFEFF));
  EXPECT_TRUE(jx_utf8::is_space('\v'));
  EXPECT_FALSE(jx_utf8::is_space(0xA0));
  EXPECT_TRUE(jx_utf8::is_digit('7'));
  EXPECT_FALSE(jx_utf8::is_digit(0x663));  // Arabic-Indic digit
  EXPECT_EQ(jx_utf8::to_lower('Q'), static_cast<unsigned>('q'));
  // The result here is 0, not the character itself, so a caller that wants to keep such a
  // character must test for 0.
  EXPECT_EQ(jx_utf8::to_lower(0xC9), 0u);
  char out[4] = {1, 1, 1, 1};
  // to_utf8 does encode 0, as one zero byte. The array starts as ones so that the write can be
  // seen.
  EXPECT_EQ(jx_utf8::to_utf8(0, out), 1);
  EXPECT_EQ(out[0], 0);
}

TEST(Str, MalformedTextCountsAndIndexes) {
  // A truncated sequence at the end counts as one code point and no walk
  // passes the terminator.
  const str cut("ab\xE2\x82");
  // Two letters and the cut sequence make three code points over four bytes, and the cut one reads
  // as 0.
  EXPECT_EQ(cut.length_u(), 3);
  EXPECT_EQ(cut[2], 0u);
  EXPECT_EQ(cut.bytes(), 4);
  const str stray("\x80\x80x");
  // Each stray continuation byte counts as a code point of its own, so 'x' is found at position 2.
  EXPECT_EQ(stray.length_u(), 3);
  EXPECT_EQ(stray[2], static_cast<unsigned>('x'));
  EXPECT_FALSE(str("\xE9").is_ascii());
}

TEST(Str, NumbersIgnoreTheProcessLocale) {
  // While the guard is active, a parser that follows the locale would stop at the dot and read
  // "3.75" as 3.
  const TDecimalCommaLocale comma(LC_NUMERIC);
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma; run tools/install-deps";

  struct {
    const char* text;
    int pos;
    int i;
    double d;
  } cases[] = {
      {"  42abc", 0, 42, 42.0},
      {"-17", 0, -17, -17.0},
      {"3.75", 0, 3, 3.75},
      {"x2.5e2", 1, 2, 250.0},
      {"abc", 5, 0, 0.0},
      {"", 0, 0, 0.0},
      {"+8", 0, 8, 8.0},
      {"99999999999", 0, 2147483647, 99999999999.0},
      {"-99999999999", 0, -2147483647 - 1, -99999999999.0},
      {"1.5", -3, 1, 1.5},
      {"\xC3\xA9" "12", 1, 12, 12.0},  // positions are code points
  };
  for (const auto& c : cases) {
    const str s(c.text);
    // The integer stops at the first character that isn't a digit, so "x2.5e2" from position 1
    // gives 2 where the double gives 250. Integers out of range stop at the limits of int.
    EXPECT_EQ(s.to_int(c.pos), c.i) << c.text;
    EXPECT_DOUBLE_EQ(s.to_double(c.pos), c.d) << c.text;
    EXPECT_FLOAT_EQ(s.to_float(c.pos), static_cast<float>(c.d)) << c.text;
  }
  EXPECT_EQ(str().to_int(0), 0);
  EXPECT_EQ(str("#ff8000").to_uint(1, str::kRadix16), 0xFF8000u);
  EXPECT_EQ(str("0x1F").to_uint(0, str::kRadix16), 0x1Fu);
  EXPECT_EQ(str("123").to_uint(0, str::kRadix10), 123u);
  // A minus sign wraps around, while a value too large stops at the maximum; both end at
  // 0xFFFFFFFF.
  EXPECT_EQ(str("-1").to_uint(), 0xFFFFFFFFu);
  EXPECT_EQ(str("99999999999").to_uint(), 0xFFFFFFFFu);
  // 1e40 fits a double but lies beyond the largest float, about 3.4e38.
  EXPECT_EQ(str("1e40").to_float(), std::numeric_limits<float>::infinity());
}

TEST(Str, ReserveKeepsText) {
  str s(kFour);
  const int before = s[2];
  // Asking for less than the ten bytes in use must not cut the text.
  s.reserve(2);
  EXPECT_EQ(s.length_u(), 4);
  s.reserve(300);
  EXPECT_GE(s.GetData()->mCapacity, 300);
  EXPECT_EQ(static_cast<int>(s[2]), before);
  EXPECT_EQ(s.bytes(), 10);
  str none;
  none.reserve(10);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(S(str::dupchar(4, '*')), "****");
  EXPECT_EQ(str::dupchar(0, '*').bytes(), 0);
}

TEST(StrThreaded, SharedBufferReadFromManyThreads) {
  // Readers of one shared buffer fill its caches concurrently; every reader
  // must still see the right answers (and ThreadSanitizer must stay quiet).
  std::string text;
  // Mixing three-byte and one-byte characters keeps byte offsets apart from positions, so a wrong
  // cached position reads a wrong character.
  for (int i = 0; i < 2000; ++i) text += (i % 3 == 0) ? "\xE2\x82\xAC" : "a";
  const str shared(text.c_str());
  std::vector<std::thread> threads;
  // Each thread counts in an element of its own, so no lock is needed; the counts are read only
  // after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      str mine = shared;  // shares the buffer
      for (int round = 0; round < 20; ++round) {
        if (mine.length_u() != 2000) ++failures[t];
        // Start positions differ by thread and round, so that the threads ask the shared cache for
        // different places: thread 2 in round 3 starts at 74 + 33 = 107.
        for (int i = (t * 37 + round * 11) % 2000; i < 2000; i += 7) {
          const unsigned want = (i % 3 == 0) ? 0x20ACu : 'a';
          if (mine[i] != want) ++failures[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}
