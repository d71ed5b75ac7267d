/*
 * Holds the generator to published MT19937 output first, from fixtures and from std::mt19937, and
 * then checks the range and float helpers built on its raw draws. Default-constructed generators
 * start from one fixed key, so the statistical checks give the same counts on every run. Several
 * tests step a second generator in parallel to learn how many draws a call used. The GUID test
 * rests on std::rand and the wall clock instead, and has to reseed before each GUID it makes.
 */
#include "base/random.h"
#include "core/guid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/str.h"
#include "host/timesource.h"
#include "support/source_tree.h"

using CV52::TRandom;

namespace {

std::filesystem::path DataDir() { return jxTestDataDir(); }

// Whitespace-separated numbers; lines starting with '#' are comments.
std::vector<uint32_t> ReadOutputs(const std::string& name) {
  // A file that can't be opened gives no lines and so an empty vector; the callers' size assertion
  // reports that as a missing fixture.
  std::ifstream in(DataDir() / "mt19937" / name);
  std::vector<uint32_t> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    unsigned long v;
    while (words >> v) values.push_back(static_cast<uint32_t>(v));
  }
  return values;
}

// Both generators come by value, so the draws advance copies and the caller's own stay where they
// were. A failed ASSERT_EQ leaves only this helper, not the calling test.
void ExpectSameStream(TRandom a, TRandom b, int draws) {
  for (int i = 0; i < draws; ++i) ASSERT_EQ(a.Rand32(), b.Rand32()) << "draw " << i;
}

}  // namespace

TEST(Random, SeedGivesTheReferenceSequence) {
  TRandom r;
  r.Seed(5489);
  EXPECT_EQ(r.Rand32(), 3499211612u);  // the reference's first output
  // Output 1 is already taken; i = 2 to 9999 discards 9998 more, which leaves the 10000th next.
  for (int i = 2; i < 10000; ++i) r.Rand32();
  EXPECT_EQ(r.Rand32(), 4123659995u);  // its 10000th, as the C++ standard publishes it

  // The standard library's engine seeds the same way for a single word.
  for (unsigned seed : {0u, 1u, 19650218u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    r.Seed(seed);
    std::mt19937 ref(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(r.Rand32(), ref()) << "draw " << i;
  }
}

TEST(Random, SeedArrayGivesTheReferenceSequence) {
  const std::vector<uint32_t> want = ReadOutputs("init_by_array_1000.txt");
  ASSERT_EQ(want.size(), 1000u) << "fixture not found under " << DataDir();
  ASSERT_EQ(want[0], 1067595299u);

  unsigned long key[] = {0x123, 0x234, 0x345, 0x456};
  TRandom r;
  r.SeedArray(key, 4);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(r.Rand32(), want[i]) << "output " << i;
}

TEST(Random, SeedArrayWithAKeyLongerThanTheState) {
  const std::vector<uint32_t> want = ReadOutputs("long_key_20.txt");
  ASSERT_EQ(want.size(), 20u) << "fixture not found under " << DataDir();
  // 700 words exceed the 624-word state, so key mixing must run for the key's length to use them
  // all.
  std::vector<unsigned long> key(700);
  // The mask gives the same key whether unsigned long has 32 or 64 bits.
  for (size_t i = 0; i < key.size(); ++i) key[i] = (i * 2654435769ul + 12345) & 0xFFFFFFFFul;
  TRandom r;
  r.SeedArray(key.data(), static_cast<unsigned>(key.size()));
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(r.Rand32(), want[i]) << "output " << i;
}

TEST(Random, SeedArrayUsesTheLow32BitsOfEachWord) {
  unsigned long narrow[] = {0x123, 0x234, 0x345, 0x456};
  unsigned long wide[] = {0xABCD00000123ul, 0xFFFFFFFF00000234ul, 0x100000345ul, 0x8000000000000456ul};
  TRandom a, b;
  a.SeedArray(narrow, 4);
  b.SeedArray(wide, 4);
  // 1300 draws reach into a third block of 624 outputs, so state refills are compared too.
  ExpectSameStream(a, b, 1300);
}

TEST(Random, EmptyKeySeedsAsOneZeroWord) {
  unsigned long zero[] = {0};
  TRandom want;
  want.SeedArray(zero, 1);
  TRandom none, null;
  none.SeedArray(zero, 0);
  null.SeedArray(nullptr, 3);
  ExpectSameStream(none, want, 700);
  ExpectSameStream(null, want, 700);
}

TEST(Random, DefaultGeneratorsAgreeAndUseTheFixedKey) {
  TRandom a, b;
  unsigned long key[] = {0xD4C4CF4B, 0x3E2019A7, 0xE6489797, 0x5746FCB5};
  TRandom keyed;
  keyed.Seed(99);  // replaced entirely by the array seeding
  keyed.SeedArray(key, 4);
  ExpectSameStream(a, b, 1300);
  ExpectSameStream(a, keyed, 1300);
}

TEST(Random, RandRangeBounds) {
  TRandom r;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(r.RandRange(3, 3), 3);
    ASSERT_EQ(r.RandRange(5, 3), 5);  // hi < lo: between hi + 2 and lo
    ASSERT_EQ(r.RandRange(-7, -8), -7);
    // With the formula checked in RandRangeIsUniformAndDrawsTwice, the span is 4 - 10 + 1 = -5; u
    // * -5 truncates toward zero to 0 .. -4, hence 10 down to 6.
    const int v = r.RandRange(10, 4);
    ASSERT_TRUE(v >= 6 && v <= 10) << v;
  }
}

TEST(Random, RandRangeFullIntRange) {
  // hi - lo + 1 is 2^32 here; nothing may overflow (UBSan watches).
  TRandom r;
  bool negative = false, positive = false;
  for (int i = 0; i < 200; ++i) {
    const int v = r.RandRange(INT_MIN, INT_MAX);
    negative |= v < 0;
    positive |= v > 0;
    const int w = r.RandRange(INT_MAX, INT_MIN);
    // Only the lower bound needs a check, since no int exceeds INT_MAX.
    ASSERT_GE(w, INT_MIN + 2);
  }
  EXPECT_TRUE(negative && positive);
}

TEST(Random, RandRangeIsUniformAndDrawsTwice) {
  TRandom r, twin;
  int coin[2] = {0, 0};
  int digits[10] = {};
  for (int i = 0; i < 20000; ++i) ++coin[r.RandRange(0, 1)];
  for (int i = 0; i < 100000; ++i) ++digits[r.RandRange(0, 9)];
  EXPECT_NEAR(coin[0], 10000, 400);
  for (int d = 0; d < 10; ++d) EXPECT_NEAR(digits[d], 10000, 500) << d;

  // Each call consumes exactly two draws, the first one as the high part.
  for (int i = 0; i < 240000; ++i) twin.Rand32();
  // 20000 + 100000 calls at two draws each make the 240000 that twin skipped. The comparison uses
  // copies, so r and twin are still level for the check below.
  ExpectSameStream(r, twin, 10);
  // 27 high bits and 26 low bits form a 53-bit integer; dividing by 2^53 puts u in [0, 1).
  const uint32_t high = twin.Rand32() >> 5, low = twin.Rand32() >> 6;
  const double u = (high * 67108864.0 + low) / 9007199254740992.0;
  EXPECT_EQ(r.RandRange(-1000, 1000), -1000 + static_cast<int>(u * 2001));
}

TEST(Random, RandFloatStaysBelowOne) {
  TRandom r;
  for (int i = 0; i < 100000; ++i) {
    const float f = r.RandFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }

  // Seed 1207 yields the largest draw, 0xFFFFFFFF, at draw 666460.
  TRandom probe, hit;
  probe.Seed(1207);
  hit.Seed(1207);
  // Draws count from zero here: after 666460 discards the next one is the wanted draw. probe
  // confirms its value while hit keeps it for RandFloat.
  for (int i = 0; i < 666460; ++i) {
    probe.Rand32();
    hit.Rand32();
  }
  ASSERT_EQ(probe.Rand32(), 0xFFFFFFFFu);
  const float top = hit.RandFloat();
  EXPECT_LT(top, 1.0f);
  // Scaled plainly, 0xFFFFFFFF would round to 1.0f, as a float has 24 significant bits.
  EXPECT_EQ(top, std::nextafter(1.0f, 0.0f));  // 0.99999994
}

TEST(Guid, WordsAndText) {
  std::srand(4242);
  const long expectRand = std::rand();
  // Seeding again makes the GUID's first std::rand() return expectRand.
  std::srand(4242);
  const long before = static_cast<long>(CV52::jxGetWallSeconds());
  // Filled with -1 so that the zeros expected below must have been written by the call.
  long g[4] = {-1, -1, -1, -1};
  CV52::jxGenerateGUID(g);
  const long after = static_cast<long>(CV52::jxGetWallSeconds());
  EXPECT_EQ(g[0], 0);
  EXPECT_EQ(g[1], 0);
  EXPECT_GE(g[2], before);
  EXPECT_LE(g[2], after);
  EXPECT_EQ(g[3], expectRand);

  std::srand(4242);
  const std::string text = CV52::jxGenerateGUIDStr().get_utf8();
  ASSERT_EQ(text.size(), 32u);
  EXPECT_EQ(text.substr(0, 16), std::string(16, '0'));
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  const unsigned long seconds = std::stoul(text.substr(16, 8), nullptr, 16);
  EXPECT_GE(static_cast<long>(seconds), before);
  EXPECT_LE(static_cast<long>(seconds), static_cast<long>(CV52::jxGetWallSeconds()));
  char tail[9];
  // Eight padded hex digits and the terminator fill the nine bytes.
  std::snprintf(tail, sizeof tail, "%08lx", expectRand);
  EXPECT_EQ(text.substr(24), tail);
}
