/*
 * Checks how text is built from a format string and typed arguments, first through the finished
 * calls and then through the steps beneath them, which hand their progress on in one TFormatInfo.
 * The tables hold results computed while the table itself is built, so their loops only compare
 * and name the failing row. Later tests cover the process locale, long results and the caps on
 * width, precision and total size, where the debug log is captured to see that a cut is reported
 * once.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "base/debug.h"
#include "base/str.h"
#include "base/strformat.h"
#include "support/locale_guard.h"
#include "support/str_text.h"

using CV52::str;

namespace {

using jxtest::S;

struct TAnyObject;  // any object type stands for the engine's object pointers
enum ERequest { kGet = 3 };

}  // namespace

TEST(StrFormat, Table) {
  // The nulls need a declared type, because the type picks the result: a null object pointer
  // prints "[null]" for %s and "#" for %c, while a null text prints nothing.
  const TAnyObject* noTexture = nullptr;
  const char* noText = nullptr;
  // Arguments are reused when the format asks for more than were given: "%d %d %d" with 3 and 7
  // gives "3 7 3". Numbered ones count from 1, and with two arguments both %0% and %9% give the
  // first. %c takes a number as a code point and writes it as UTF-8, so 233 becomes two bytes;
  // from a text it takes the first character, not the first byte.
  struct {
    str got;
    const char* want;
  } cases[] = {
      {str::getFormatted("%d of %d", 3, 7), "3 of 7"},
      {str::getFormatted("%2% before %1%", 3, 7), "7 before 3"},
      {str::getFormatted("%d %d %d", 3, 7), "3 7 3"},
      {str::getFormatted("%0% %9%", 5, 6), "5 5"},
      {str::getFormatted("%5.1f%%", 42), " 42.0%"},
      {str::getFormatted("%c", 233), "\xC3\xA9"},
      {str::getFormatted("%c", 0), ""},
      {str::getFormatted("%c", str("\xE2\x82\xAC!")), "\xE2\x82\xAC"},
      {str::getFormatted("%c", "xyz"), "x"},
      {str::getFormatted("%c", 65.7), "A"},
      {str::getFormatted("%c", noTexture), "#"},
      {str::getFormatted("%d", 2.9f), "2"},
      {str::getFormatted("%d", -2.9), "-2"},
      {str::getFormatted("%s", 42u), "42"},
      {str::getFormatted("%-6s|", 42), "42    |"},
      {str::getFormatted("%s", noTexture), "[null]"},
      {str::getFormatted("%d%", 5), "5%"},
      {str::getFormatted("100%%"), "100%"},
      {str::getFormatted("%d", str("12abc")), "12"},
      {str::getFormatted("%1%", "abc"), "abc"},
      {str::getFormatted("[%s]", noText), "[]"},
      {str::getFormatted("%ws", str("wide")), "wide"},
      {str::getFormatted("%s", 1.5f), "1.500000"},
      {str::getFormatted("%s", 2.25), "2.250000"},
      {str::getFormatted("%s", -3L), "-3"},
      {str::getFormatted("%s", 18446744073709551615ULL), "18446744073709551615"},
      {str::getFormatted("%d", 4294967297ULL), "1"},  // unsigned 64-bit: its low 32 bits
      {str::getFormatted("%s", static_cast<unsigned char>(200)), "200"},
      {str::getFormatted("%s=%d", str("key"), 12), "key=12"},
      {str::getFormatted("%f", str("0.5")), "0.500000"},
      {str::getFormatted("%Lf", "2.5"), "2.500000"},  // a C text read as a number
      {str::getFormatted("%x", 255), "ff"},
      {str::getFormatted("%08.3f|%-5d|%+d", 3.14159, 42, 7), "0003.142|42   |+7"},
      {str::getFormatted("%05d", -42), "-0042"},
      {str::getFormatted("%.2s", "abc"), "ab"},
      {str::getFormatted("%s", kGet), "3"},
      {str::getFormatted("%d", true), "1"},
      {str::getFormatted("no conversions"), "no conversions"},
      {str::getFormatted("tail %", 1), "tail %"},
      {str::getFormatted("%n%d", 4), "4"},
      {str::getFormatted("caf\xC3\xA9 %d \xE2\x82\xAC", 9), "caf\xC3\xA9 9 \xE2\x82\xAC"},
      {str::getFormatted("%%d %d", 1), "%d 1"},
      {str::getFormatted("%s %s %s %s %s %s", str("a"), str("b"), str("c"), str("d"), 5, str("f")), "a b c d 5 f"},
  };
  // The pointer difference is the row's index, counted from 0, since the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(S(c.got), c.want) << "case " << (&c - cases);
}

TEST(StrFormat, ConversionsRebuiltForTheRealType) {
  // In C these are undefined (a conversion and a value of different types);
  // here the conversion follows the value, so the output is defined.
  const void* p = reinterpret_cast<const void*>(0x1234);
  // A "*" takes no argument: the value goes to the conversion itself and the default width or
  // precision applies. Integers wrap to the size asked for, so %hd of 70000 gives 70000 - 65536 =
  // 4464, but a float that is too large stops at the int limits and a NaN gives 0. The row with
  // the huge width compares just the last two characters, because the padding before them is long.
  struct {
    str got;
    const char* want;
  } cases[] = {
      {str::getFormatted("%*d", 42), "42"},
      {str::getFormatted("%-*d|", 42), "42|"},
      {str::getFormatted("%.*f", 1.25), "1.250000"},
      {str::getFormatted("%ld", 42), "42"},
      {str::getFormatted("%lld", -42), "-42"},
      {str::getFormatted("%lu", 7u), "7"},
      {str::getFormatted("%Lf", 1.5), "1.500000"},
      {str::getFormatted("%Lg", 0.25f), "0.25"},
      {str::getFormatted("%p", 0x1234), "0x1234"},
      {str::getFormatted("%p", p), "0x1234"},
      {str::getFormatted("%x", -1), "ffffffff"},
      {str::getFormatted("%lx", -1L), "ffffffffffffffff"},
      {str::getFormatted("%u", -1), "4294967295"},
      {str::getFormatted("%d", 4294967295u), "-1"},
      {str::getFormatted("%hd", 70000), "4464"},
      {str::getFormatted("%hhu", 257), "1"},
      {str::getFormatted("%#d", 5), "5"},
      {str::getFormatted("%05s|", "ab"), "   ab|"},
      {str::getFormatted("%ls", "narrow"), "narrow"},
      {str::getFormatted("%d", 1e30), "2147483647"},
      {str::getFormatted("%d", -1e30f), "-2147483648"},
      {str::getFormatted("%d", std::nan("")), "0"},
      {str::getFormatted("%c", -5.0), ""},
      {str::getFormatted("%q%d", 3), "3"},
      {str::getFormatted("%99999999999d|", 1).substr(-2, -1), "1|"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.got), c.want) << "case " << (&c - cases);
}

TEST(StrFormat, FloatsIgnoreTheProcessLocale) {
  // The guard has to live through the checks below; under such a locale the C library's own printf
  // would write "1,50".
  const TDecimalCommaLocale comma(LC_ALL);
  // Without a decimal comma in force the checks would pass and prove nothing, so the test fails
  // here instead.
  ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma; run tools/install-deps";
  EXPECT_EQ(S(str::getFormatted("%.2f", 1.5)), "1.50");
  EXPECT_EQ(S(str::getFormatted("%s", 1.5)), "1.500000");
  EXPECT_EQ(S(str::getFormattedUnsafe("%.1f", 2.5)), "2.5");
}

TEST(StrFormat, Unsafe) {
  EXPECT_EQ(S(str::getFormattedUnsafe("%s-%d", "a", 5)), "a-5");
  // 3000 characters and the two brackets make 3002 bytes; they are all ASCII, so the character
  // count is the same.
  const std::string longText(3000, 'x');
  const str big = str::getFormattedUnsafe("<%s>", longText.c_str());
  EXPECT_EQ(big.bytes(), 3002);
  EXPECT_EQ(big.length_u(), 3002);
  EXPECT_EQ(S(big), "<" + longText + ">");
  // 1023 characters and a terminating zero fill exactly 1024 bytes, and the 1024 characters below
  // need one byte more. Both sides of that edge must come back whole.
  const std::string exact(1023, 'y');
  EXPECT_EQ(str::getFormattedUnsafe("%s", exact.c_str()).bytes(), 1023);
  const std::string over(1024, 'z');
  EXPECT_EQ(str::getFormattedUnsafe("%s", over.c_str()).bytes(), 1024);
}

TEST(StrFormat, EngineSteps) {
  using namespace CV52::jxStrFormat;
  // One info serves all three ProcessFormat calls below: each goes on from where the last one
  // stopped, so their order matters.
  TFormatInfo info;
  const str fmt("ab%-5.2fcd%3%ef");
  ASSERT_TRUE(ProcessFormat(&info, fmt));
  // Only the plain text before the conversion is in out so far.
  EXPECT_EQ(S(info.out), "ab");
  EXPECT_EQ(S(info.spec), "%-5.2f");
  EXPECT_EQ(info.kind, kKindFloat);
  EXPECT_EQ(info.argIndex, 1);
  EXPECT_EQ(info.nextArg, 2);
  // The index of the conversion's last character, not the one after it: in "ab%-5.2f" the "%" is
  // at 2 and the "f" at 7.
  EXPECT_EQ(info.end, 7);
  // The int 1 is converted for the float conversion: two decimals give "1.00", and "-5" pads it on
  // the right to five characters.
  EXPECT_EQ(S(HandleType(&info, 1)), "1.00 ");
  ASSERT_TRUE(ProcessFormat(&info, fmt));
  // HandleType returned its text without adding it to out, so out holds just the plain parts, "ab"
  // and then "cd".
  EXPECT_EQ(S(info.out), "abcd");
  EXPECT_EQ(info.argIndex, 3);
  // A numbered argument leaves the running position alone: after %3% the next plain conversion
  // would still take argument 2.
  EXPECT_EQ(info.nextArg, 2);
  EXPECT_EQ(S(info.spec), "%s");
  // False means that no conversion is left, yet the call still adds the tail "ef" to out.
  EXPECT_FALSE(ProcessFormat(&info, fmt));
  EXPECT_EQ(S(info.out), "abcdef");

  TFormatInfo none;
  // "%%" is not a conversion, so nothing is found and the range stays empty, with its end before
  // its start.
  EXPECT_FALSE(FindFormat(&none, str("plain %% text"), 0));
  EXPECT_EQ(none.start, 0);
  EXPECT_EQ(none.end, -1);
  // The "L" turns the float kind into the long float kind, and FindFormat alone already settles
  // this.
  TFormatInfo longKind;
  ASSERT_TRUE(FindFormat(&longKind, str("x %Le"), 0));
  EXPECT_EQ(longKind.kind, kKindLongFloat);
  EXPECT_EQ(longKind.start, 2);
}

TEST(StrFormat, FormatAssigns) {
  str s("old");
  s.format("%d-%d", 1, 2);
  EXPECT_EQ(S(s), "1-2");
  s.format("%s", str("only"));
  EXPECT_EQ(S(s), "only");
  // Even with no arguments the text is treated as a format, so "%%" becomes one "%".
  s.format("50%%");
  EXPECT_EQ(S(s), "50%");
}

TEST(StrFormat, WidthPrecisionAndTotalAreCapped) {
  using CV52::TDbgCapture;
  using CV52::jxStrFormat::kFormatMaxOutput;
  using CV52::jxStrFormat::kFormatMaxWidth;
  // The log line quotes the cap as text, so the expected message is built from the constant and
  // follows it if it changes.
  const std::string cap = std::to_string(kFormatMaxWidth);
  // One conversion: its width, and a number's precision, stop at the cap.
  const struct {
    str text;
    // The size expected once the cap has been applied. "%.9999f" of 1.0 exceeds it by two, for the
    // "1." in front of the decimals; "%-5000s|" by one, for the bar after the padded field.
    size_t bytes;
  } kCases[] = {
      {str::getFormatted("%99999999d", 7), size_t(kFormatMaxWidth)},
      {str::getFormatted("%-5000s|", "x"), size_t(kFormatMaxWidth) + 1},
      {str::getFormatted("%.9999d", 7), size_t(kFormatMaxWidth)},
      {str::getFormatted("%.9999f", 1.0), size_t(kFormatMaxWidth) + 2},
      {str::getFormatted("%4096d", 7), size_t(kFormatMaxWidth)},  // at the cap: untouched
      // A text's precision only shortens it: kept as asked.
      {str::getFormatted("%.9999s", "abc"), 3u},
  };
  for (const auto& c : kCases) EXPECT_EQ(static_cast<size_t>(c.text.bytes()), c.bytes) << S(c.text).substr(0, 20);

  // A cut is logged once per formatting run, naming the conversion.
  {
    TDbgCapture log;
    // Both conversions are cut, which the doubled size shows, but only the first one is logged.
    const str twice = str::getFormatted("%9999d%9999d", 1, 2);
    EXPECT_EQ(twice.bytes(), 2 * kFormatMaxWidth);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("conversion '%9999d' asks for a width or precision above " + cap + "; cut to " + cap));
    log.Clear();
    str::getFormatted("%4096d", 1);
    EXPECT_TRUE(log.Lines().empty());
  }

  // The whole text: a short format asking for much more is cut at the total
  // cap, on a character boundary, once.
  TDbgCapture log;
  std::string fmt;
  // Each round adds a three-byte character and a 4096-wide number, so the 2100 rounds ask for 2100
  // * 4099 = 8607900 bytes from a format of 18900. The single argument is used for every
  // conversion.
  for (int i = 0; i < 2100; ++i) fmt += "\xE2\x82\xAC%4096d";
  const str out = str::getFormatted(str(fmt.c_str()), 5);
  EXPECT_LE(out.bytes(), kFormatMaxOutput);
  // A UTF-8 character has at most four bytes, so stopping at a character boundary gives up at most
  // three bytes below the cap.
  EXPECT_GT(out.bytes(), kFormatMaxOutput - 4);
  EXPECT_EQ(str(out.get_utf8()).length_u(), out.length_u());  // no broken character at the end
  EXPECT_EQ(log.Count("grew past " + std::to_string(kFormatMaxOutput) + " bytes; cut there"), 1u);

  // A text argument larger than the cap is cut the same way.
  log.Clear();
  const str big(std::string(kFormatMaxOutput + 10, 'y').c_str());
  // These are one-byte characters, so the cut falls exactly on the cap. The first %s already
  // overruns it, and the second must add neither text nor another log line.
  EXPECT_EQ(str::getFormatted("[%s]%s", big, big).bytes(), kFormatMaxOutput);
  EXPECT_EQ(log.Count("cut there"), 1u);
}
