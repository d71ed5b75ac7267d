// Random edit sequences on str checked against a plain model over
// std::u32string that follows the documented rules position by position.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/str.h"

using CV52::str;

namespace {

using U32 = std::u32string;

// The appending case draws 0xFEFF about one time in ten, so the model has to leave its text
// unchanged there, just as str does. Surrogates are let through, but the alphabet holds none.
bool Encodable(char32_t cp) { return cp != 0 && cp != 0xFEFF && cp != 0xFFFE && cp != 0xFFFF && cp < 0x110000; }

// to_utf8 returns how many bytes it put in buf, at most four, and only those are appended: 0xE9
// and 0x20AC give 2 + 3 = 5 bytes.
std::string Encode(const U32& m) {
  std::string out;
  for (char32_t cp : m) {
    char buf[4];
    out.append(buf, static_cast<size_t>(jx_utf8::to_utf8(cp, buf)));
  }
  return out;
}

// Passing through c_str() would end the text at a zero, so a model text must not hold one.
str Make(const U32& m) { return str(Encode(m).c_str()); }

// Only ASCII folds. The alphabet has both 0xC9 and 0xE9, so an str that folded them together would
// disagree with the model.
char32_t Fold(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Holds one element per code point, so a position is a plain index, where str has to find it among
// UTF-8 bytes.
struct TModel {
  U32 m;

  int Len() const { return static_cast<int>(m.size()); }
  // Negative positions count from the end and stop at 0, but nothing is clamped above: with four
  // code points, -2 gives 2, -20 gives 0 and 9 stays 9. Each caller decides what a position past
  // the end means.
  int AbsPos(int p) const { return p >= 0 ? p : std::max(p + Len(), 0); }
  int Start(int start, int flags) const {
    // The default has to be tested before AbsPos, which would take it for an ordinary position.
    if (start == str::kDefaultPos) return (flags & str::kBackwards) ? Len() - 1 : 0;
    return std::min(AbsPos(start), Len());
  }
  bool MatchAt(int k, const U32& w, bool ic) const {
    // Keeps m[k + j] inside the text. A backward search relies on it, since it may start where the
    // word no longer fits.
    if (k + static_cast<int>(w.size()) > Len()) return false;
    for (size_t j = 0; j < w.size(); ++j)
      if ((ic ? Fold(m[k + j]) : m[k + j]) != (ic ? Fold(w[j]) : w[j])) return false;
    return true;
  }
  int Find(const U32& w, int flags, int start) const {
    if (m.empty()) return -1;
    int k = Start(start, flags);
    const bool back = flags & str::kBackwards;
    // A forward search from the end or beyond finds nothing, not even an empty word, while a
    // backward one starts at the last code point.
    if (k >= Len()) {
      if (!back) return -1;
      k = Len() - 1;
    }
    const bool ic = flags & str::kIgnoreCase;
    const int n = static_cast<int>(w.size());
    // With kPastMatch the answer is the position after the match: "ab" in "xab" gives 3 instead of
    // 1.
    const int past = (flags & str::kPastMatch) ? n : 0;
    for (; back ? k >= 0 : k <= Len() - n; back ? --k : ++k) {
      if (k >= Len()) return -1;
      if (MatchAt(k, w, ic)) return k + past;
      // An anchored search tries its start position and no other.
      if (flags & str::kAnchored) return -1;
    }
    return -1;
  }
  void Truncate(int p) { m.resize(static_cast<size_t>(p)); }
  void Erase(int pos, int count) {
    int p = pos < 0 ? std::max(pos + Len(), 0) : pos;
    if (p >= Len()) return;
    // Any negative count erases to the end, unlike Substr, where only -1 does.
    if (count < 0) count = Len() - p;
    if (p + count < Len()) m.erase(static_cast<size_t>(p), static_cast<size_t>(count));
    else Truncate(p);
  }
  void Insert(int pos, const U32& v) {
    if (v.empty()) return;
    const int p = AbsPos(pos);
    // A position past the end appends, with no padding for the gap.
    if (p >= Len()) m += v;
    else m.insert(static_cast<size_t>(p), v);
  }
  void SetChar(int pos, char32_t cp) {
    const int p = AbsPos(pos);
    // Setting a zero cuts the text at that position. For other code points, position 3 of "abc"
    // appends and position 4 changes nothing.
    if (cp == 0) return Erase(p, -1);
    if (p == Len()) {
      if (Encodable(cp)) m += cp;
      return;
    }
    if (p > Len() || !Encodable(cp)) return;
    m[static_cast<size_t>(p)] = cp;
  }
  void Replace(const U32& what, const U32& with, int flags, int start) {
    if (m.empty()) return;
    // The match's own start is needed below, so the flag that would move p past it is dropped.
    flags &= ~str::kPastMatch;
    for (;;) {
      const int p = Find(what, flags, start);
      if (p < 0) return;
      m.replace(static_cast<size_t>(p), what.size(), with);
      if (!(flags & str::kAllMatches)) return;
      if (flags & str::kBackwards) {
        // Going on from p - 1 = -1 would count from the end and start the search over.
        if (p == 0) return;
        // The next match may take in text just put in: replacing "ab" by "b" backwards in "aab"
        // gives "ab", then "b".
        start = p - 1;
      } else {
        // Resumes after the inserted text, so a replacement that contains the searched word isn't
        // replaced again. An empty word needs one step more, or it would match before the same
        // code point forever: "ab" with "x" for the empty word becomes "xab", then "xaxb", and
        // start 4 ends it.
        start = p + static_cast<int>(with.size()) + (what.empty() ? 1 : 0);
      }
    }
  }
  U32 Substr(int pos, int count) const {
    if (m.empty()) return U32();
    const int p = AbsPos(pos);
    if (p >= Len()) return U32();
    // Only -1 means the rest of the text; the test also draws -2, which gives an empty result.
    if (count == -1) count = Len() - p;
    const int n = std::min(count, Len() - p);
    if (n <= 0) return U32();
    return m.substr(static_cast<size_t>(p), static_cast<size_t>(n));
  }
};

// Mixes encodings of one to four bytes, and is small so that short random words often occur in the
// text. Cp() draws indexes 0 to 8, so its range must follow the number of entries.
const char32_t kAlphabet[] = {'a', 'b', 'A', 'B', '%', 0xE9, 0xC9, 0x20AC, 0x1F600};

// Every draw comes from one generator, so a seed repeats its whole sequence under the same
// standard library. Adding, removing or reordering a draw changes all that follow it.
class TRandomEdits {
 public:
  explicit TRandomEdits(uint32_t seed) : mRng(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRng); }
  char32_t Cp() { return kAlphabet[Int(0, 8)]; }
  U32 Text(int maxLen) {
    U32 t;
    for (int n = Int(0, maxLen); n > 0; --n) t += Cp();
    return t;
  }
  // One draw in six is the default and one counts from the end. The others count from the start,
  // and both ranges run two past the text to reach the clamping.
  int Pos(int len) {
    switch (Int(0, 5)) {
      case 0: return str::kDefaultPos;
      case 1: return -Int(0, len + 2);
      default: return Int(0, len + 2);
    }
  }
  int Flags() {
    const int bits[] = {0, str::kIgnoreCase, str::kBackwards, str::kPastMatch, str::kAnchored};
    int f = 0;
    for (int b : bits)
      if (Int(0, 3) == 0) f |= b;
    return f;
  }

 private:
  std::mt19937 mRng;
};

// The lengths are compared besides the text because str keeps a counted length, which an edit
// could leave stale while the bytes are right.
void ExpectSame(const str& s, const TModel& model, const std::string& where) {
  ASSERT_EQ(std::string(s.get_utf8()), Encode(model.m)) << where;
  ASSERT_EQ(s.length_u(), model.Len()) << where;
  ASSERT_EQ(s.bytes(), static_cast<int>(Encode(model.m).size())) << where;
}

}  // namespace

TEST(StrModel, RandomEditSequencesAgreeWithTheModel) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    TRandomEdits rnd(seed);
    TModel model;
    model.m = rnd.Text(6);
    str s = Make(model.m);
    // Copies kept with their models share buffers with s when taken, so an edit that wrote through
    // to a shared buffer shows up in the last loop.
    std::vector<std::pair<str, TModel>> saved;
    for (int step = 0; step < 60; ++step) {
      const int len = model.Len();
      const int op = rnd.Int(0, 11);
      std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " + std::to_string(op);
      switch (op) {
        case 0: {
          const char32_t cp = rnd.Int(0, 9) == 0 ? 0xFEFF : rnd.Cp();
          s += static_cast<int>(cp);
          if (Encodable(cp)) model.m += cp;
          break;
        }
        case 1: {
          const U32 t = rnd.Text(4);
          s += Make(t);
          model.m += t;
          break;
        }
        case 2: {
          const int pos = rnd.Pos(len), count = rnd.Int(-1, 4);
          s.erase(pos, count);
          model.Erase(pos, count);
          break;
        }
        case 3: {
          const int pos = rnd.Pos(len);
          const U32 t = rnd.Text(3);
          // The model's Insert gives the default position no meaning of its own, so both sides get
          // 0 instead.
          s.insert(pos == str::kDefaultPos ? 0 : pos, Make(t));
          model.Insert(pos == str::kDefaultPos ? 0 : pos, t);
          break;
        }
        case 4: {
          // Reaches one past either end: -len - 1 clamps to 0, len appends and len + 1 is ignored.
          const int pos = rnd.Int(-len - 1, len + 1);
          const char32_t cp = rnd.Int(0, 8) == 0 ? 0 : rnd.Cp();
          s.setchar(pos, static_cast<int>(cp));
          model.SetChar(pos, cp);
          break;
        }
        case 5: {
          const U32 what = rnd.Text(2), with = rnd.Text(3);
          int flags = rnd.Flags() & ~str::kAnchored;
          if (rnd.Int(0, 1)) flags |= str::kAllMatches;
          const int start = rnd.Pos(len);
          s.replace(Make(what), Make(with), str::StrFlag(static_cast<str::EStrFlags>(flags)), start);
          model.Replace(what, with, flags, start);
          break;
        }
        case 6: {
          const int pos = rnd.Pos(len), count = rnd.Int(-2, 5);
          const str sub = s.substr(pos, count);
          const U32 want = model.Substr(pos, count);
          ASSERT_EQ(std::string(sub.get_utf8()), Encode(want)) << where;
          ASSERT_EQ(sub.length_u(), static_cast<int>(want.size())) << where;
          break;
        }
        case 7: {
          const U32 what = rnd.Text(2);
          const int flags = rnd.Flags(), start = rnd.Pos(len);
          ASSERT_EQ(s.find(Make(what), str::StrFlag(static_cast<str::EStrFlags>(flags)), start),
                    model.Find(what, flags, start))
              << where << " flags " << flags << " start " << start;
          const char32_t cp = rnd.Cp();
          // The overload for a single code point must agree with a search for a word of length
          // one.
          ASSERT_EQ(s.find(static_cast<int>(cp), str::StrFlag(static_cast<str::EStrFlags>(flags)), start),
                    model.Find(U32(1, cp), flags, start))
              << where << " flags " << flags << " start " << start;
          break;
        }
        case 8:
          saved.emplace_back(s, model);
          break;
        case 9:
          s.downcase();
          for (char32_t& c : model.m) c = Fold(c);
          break;
        case 10: {
          // Random reads in random order exercise the position cache.
          for (int r = 0; r < 8; ++r) {
            const int pos = rnd.Int(-len - 2, len + 2);
            // In an empty text a negative position becomes index 0, where u32string yields a zero
            // at its own size, and str must read 0 too.
            const unsigned want = pos >= len ? 0 : static_cast<unsigned>(model.m[static_cast<size_t>(model.AbsPos(pos))]);
            ASSERT_EQ(s[pos], want) << where << " pos " << pos;
          }
          break;
        }
        case 11:
          if (!saved.empty()) {
            const auto& pick = saved[static_cast<size_t>(rnd.Int(0, static_cast<int>(saved.size()) - 1))];
            // Returns to an earlier text and shares its buffer again, so the next edit has to
            // split from the saved copy.
            s = pick.first;
            model = pick.second;
          }
          break;
      }
      ExpectSame(s, model, where);
    }
    for (const auto& [copy, copyModel] : saved) ExpectSame(copy, copyModel, "saved copy, seed " + std::to_string(seed));
  }
}
