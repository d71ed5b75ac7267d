/*
 * Checks searching and editing in str with tables of small cases. Positions count characters, not
 * bytes, which the multi-byte rows prove; a negative position counts back from the end, and a
 * search without a match gives -1. Flags choose direction, anchoring, case folding and whether the
 * result lies past the match. Each edited string is also compared with one built anew from its
 * bytes, because str keeps its lengths instead of counting them each time.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/str.h"
#include "support/str_text.h"

using CV52::str;
using F = str::EStrFlags;

namespace {

using jxtest::S;

// Joining enum flags with "|" gives an int, so the tables store ints and the cast here turns them
// back into flags.
str::StrFlag Flags(int f) { return str::StrFlag(static_cast<F>(f)); }

}  // namespace

TEST(StrSearch, FindCodePoint) {
  struct {
    const char* text;
    int cp;
    // kPastMatch gives the position after the match, so the "l" at 2 gives 3. kAnchored tries the
    // start position alone, so "l" fails at 0 and "h" is found.
    int flags;
    // kDefaultPos leaves the starting end to the direction: "l" in "hello" is found at 2 forwards
    // and at 3 backwards. A start beyond the text finds nothing forwards, but a backward search
    // begins at the last character.
    int start;
    int want;
  } cases[] = {
      {"hello", 'l', 0, str::kDefaultPos, 2},
      {"hello", 'l', str::kBackwards, str::kDefaultPos, 3},
      {"hello", 'l', str::kPastMatch, str::kDefaultPos, 3},
      {"hello", 'l', str::kAnchored, str::kDefaultPos, -1},
      {"hello", 'h', str::kAnchored, str::kDefaultPos, 0},
      {"hello", 'l', str::kBackwards, 2, 2},
      {"hello", 'h', 0, -5, 0},
      {"hello", 'h', 0, 1, -1},
      {"hello", 'o', 0, 5, -1},
      {"hello", 'o', str::kBackwards, 99, 4},
      {"hello", 'H', str::kIgnoreCase, str::kDefaultPos, 0},
      {"HELLO", 'l', str::kIgnoreCase, str::kDefaultPos, 2},
      {"", 'a', 0, str::kDefaultPos, -1},
      {"\xC3\xA9t\xC3\xA9", 0xE9, str::kBackwards, str::kDefaultPos, 2},
      {"\xC3\xA9t\xC3\xA9", 0xC9, str::kIgnoreCase, str::kDefaultPos, -1},  // no folding above 127
      {"a\xE2\x82\xAC" "b", 'b', 0, str::kDefaultPos, 2},
      {"a\xE2\x82\xAC" "b", 0x20AC, str::kPastMatch, -3, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(c.text).find(c.cp, Flags(c.flags), c.start), c.want)
        << c.text << " cp " << c.cp << " flags " << c.flags << " start " << c.start;
  // A default-built str has no text, and a backward search has to cope with having no last
  // character.
  EXPECT_EQ(str().find('a', str::kBackwards), -1);
}

TEST(StrSearch, FindSubstring) {
  // An empty text is found at any start inside the string but not at its end, so "" in "hello"
  // gives 1 from 1 and -1 from 5. Backwards, a start too near the end for a match moves down until
  // one fits: "llo" from 4 is found at 2. Ignoring case folds ASCII letters only, so the capital
  // accented letter is passed over and the match is at 3.
  struct {
    const char* text;
    const char* what;
    int flags;
    int start;
    int want;
  } cases[] = {
      {"hello", "LL", str::kIgnoreCase, str::kDefaultPos, 2},
      {"hello", "LL", 0, str::kDefaultPos, -1},
      {"hello", "lo", 0, 4, -1},  // too close to the end
      {"hello", "lo", 0, 3, 3},
      {"hello", "", 0, 1, 1},
      {"hello", "", 0, 5, -1},
      {"hello", "l", str::kBackwards, str::kDefaultPos, 3},
      {"hello", "lo", str::kBackwards, str::kDefaultPos, 3},
      {"hello", "llo", str::kBackwards, 4, 2},
      {"hello", "he", str::kPastMatch, str::kDefaultPos, 2},
      {"hello", "el", str::kAnchored, 0, -1},
      {"hello", "el", str::kAnchored, 1, 1},
      {"hello", "hello!", 0, str::kDefaultPos, -1},
      {"hello", "hello!", str::kBackwards, str::kDefaultPos, -1},  // must not read past the text
      {"abab", "ab", str::kBackwards, str::kDefaultPos, 2},
      {"x\xC3\x89t\xC3\xA9", "\xC3\xA9", str::kIgnoreCase, str::kDefaultPos, 3},
      {"x\xC3\x89t\xC3\xA9", "T\xC3\xA9", str::kIgnoreCase, str::kDefaultPos, 2},
      {"\xE2\x82\xAC\xE2\x82\xAC" "a", "\xE2\x82\xAC" "a", 0, str::kDefaultPos, 1},
      {"\xE2\x82\xAC\xE2\x82\xAC" "a", "\xE2\x82\xAC", str::kBackwards | str::kPastMatch, str::kDefaultPos, 2},
      {"", "", 0, str::kDefaultPos, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str(c.text).find(str(c.what), Flags(c.flags), c.start), c.want)
        << c.text << " / " << c.what << " flags " << c.flags << " start " << c.start;
}

TEST(StrSearch, FindFirstOf) {
  // The argument is a set of characters, not a text: the first "l" at 2 matches although "lo"
  // starts at 3.
  EXPECT_EQ(str("hello").find_first_of(str("lo")), 2);
  EXPECT_EQ(str("hello").find_first_of(str("ol"), 3), 3);
  EXPECT_EQ(str("hello").find_first_of(str("xyz")), -1);
  EXPECT_EQ(str("hello").find_first_of(str("")), -1);
  EXPECT_EQ(str("").find_first_of(str("a")), -1);
  EXPECT_EQ(str("hello").find_first_of(str("h"), 9), -1);
  // The set is compared by whole characters, so the three-byte one matches at 1.
  EXPECT_EQ(str("a\xE2\x82\xAC" "b%d").find_first_of(str("dx\xE2\x82\xAC")), 1);
  // -1 starts at the last character, index 4.
  EXPECT_EQ(str("hello").find_first_of(str("o"), -1), 4);
}

TEST(StrSearch, Edits) {
  // Without kAllMatches only the first match is replaced. Replaced text is not searched again, so
  // "aaa" with "a" to "ab" gives "ababab" and ends. An empty pattern matches before each character
  // but not at the end, which makes "ab" into "xaxb".
  struct {
    const char* text;
    // Erasing from beyond the end does nothing, from too far before the start begins at 0, and a
    // count of -1 runs to the end. Inserting beyond the end appends.
    std::function<void(str&)> edit;
    // For setchar, the position just past the end appends and one further does nothing. Setting 0
    // ends the text there, so "abc" becomes "a", and 0xFFFE is refused.
    const char* want;
  } cases[] = {
      {"100%% of %%", [](str& s) { s.replace(str("%%"), str("%"), str::kAllMatches); }, "100% of %"},
      {"100%% of %%", [](str& s) { s.replace(str("%%"), str("%")); }, "100% of %%"},
      {"aaa", [](str& s) { s.replace(str("a"), str("ab"), str::kAllMatches); }, "ababab"},
      {"aaa", [](str& s) { s.replace(str("a"), str("b"), str::StrFlag(str::kAllMatches, str::kBackwards)); }, "bbb"},
      {"a", [](str& s) { s.replace(str("a"), str("aa"), str::StrFlag(str::kAllMatches, str::kBackwards)); }, "aa"},
      {"ab", [](str& s) { s.replace(str(""), str("x"), str::kAllMatches); }, "xaxb"},
      {"ab", [](str& s) { s.replace(str(""), str("x")); }, "xab"},
      {"", [](str& s) { s.replace(str(""), str("x"), str::kAllMatches); }, ""},
      {"Hello", [](str& s) { s.replace(str("L"), str("_"), str::StrFlag(str::kAllMatches, str::kIgnoreCase)); }, "He__o"},
      {"a\xE2\x82\xAC" "b\xE2\x82\xAC", [](str& s) { s.replace(str("\xE2\x82\xAC"), str("EUR"), str::kAllMatches); }, "aEURbEUR"},
      {"abcabc", [](str& s) { s.replace(str("bc"), str(""), str::kAllMatches, 2); }, "abca"},
      {"abcd", [](str& s) { s.erase(1, 2); }, "ad"},
      {"abcd", [](str& s) { s.erase(-2, -1); }, "ab"},
      {"abcd", [](str& s) { s.erase(9, 1); }, "abcd"},
      {"abcd", [](str& s) { s.erase(-9, 1); }, "bcd"},
      {"abcd", [](str& s) { s.erase(2, 100); }, "ab"},
      {"a\xC3\xA9\xE2\x82\xAC" "d", [](str& s) { s.erase(1, 2); }, "ad"},
      {"ab", [](str& s) { s.insert(0, str("x")); }, "xab"},
      {"ab", [](str& s) { s.insert(5, str("x")); }, "abx"},
      {"ab", [](str& s) { s.insert(-1, str("x")); }, "axb"},
      {"ab", [](str& s) { s.insert(1, str("")); }, "ab"},
      {"\xC3\xA9\xC3\xA9", [](str& s) { s.insert(1, str("\xE2\x82\xAC")); }, "\xC3\xA9\xE2\x82\xAC\xC3\xA9"},
      {"abc", [](str& s) { s.setchar(1, 0x20AC); }, "a\xE2\x82\xAC" "c"},
      {"abc", [](str& s) { s.setchar(3, 'd'); }, "abcd"},
      {"abc", [](str& s) { s.setchar(1, 0); }, "a"},
      {"abc", [](str& s) { s.setchar(5, 'd'); }, "abc"},
      {"abc", [](str& s) { s.setchar(-1, 'Z'); }, "abZ"},
      {"abc", [](str& s) { s.setchar(0, 0xFFFE); }, "abc"},
      {"a\xE2\x82\xAC" "c", [](str& s) { s.setchar(1, 'b'); }, "abc"},
      {"MiXeD \xC3\x89", [](str& s) { s.downcase(); }, "mixed \xC3\x89"},
  };
  for (const auto& c : cases) {
    str s(c.text);
    c.edit(s);
    EXPECT_EQ(S(s), c.want) << "from " << c.text;
    // The cached lengths must agree with a fresh count of the result.
    const str fresh(s.get_utf8());
    EXPECT_EQ(s.length_u(), fresh.length_u()) << "from " << c.text;
    EXPECT_EQ(s.bytes(), fresh.bytes()) << "from " << c.text;
  }
  // The new character takes three bytes in place of one, so the bytes grow to 1 + 3 + 1 = 5 while
  // the length stays 3.
  str abc("abc");
  abc.setchar(1, 0x20AC);
  EXPECT_EQ(abc.length_u(), 3);
  EXPECT_EQ(abc.bytes(), 5);
  // Edits on a str without text must leave it without text, not give it an empty buffer.
  str none;
  none.erase(0, 1);
  none.downcase();
  none.replace(str("a"), str("b"));
  EXPECT_EQ(none.GetData(), nullptr);
  // The pattern is the very string being changed, so it has to stay readable during the edit. It
  // matches itself once, as a whole.
  str self("abab");
  self.replace(self, str("x"));
  EXPECT_EQ(S(self), "x");
}

TEST(StrSearch, Substr) {
  struct {
    const char* text;
    // A count of -1 means to the end, and one that is too large stops there; -2 gives nothing.
    int pos, count;
    const char* want;
  } cases[] = {
      {"abcdef", -3, -1, "def"}, {"abcdef", 2, 100, "cdef"}, {"abcdef", 2, -2, ""},
      {"abcdef", 6, 1, ""},      {"abcdef", 0, 0, ""},       {"", 0, -1, ""},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 1, 2, "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    const str r = str(c.text).substr(c.pos, c.count);
    EXPECT_EQ(S(r), c.want) << c.text << " " << c.pos << " " << c.count;
    // The result's stored length must equal a fresh count: the last row takes two characters that
    // fill five bytes.
    EXPECT_EQ(r.length_u(), str(c.want).length_u());
  }
}
