#include "base/random.h"

#include <cstdlib>
#include <ctime>

#include "base/debug.h"
#include "base/str.h"

namespace CV52 {

namespace {

constexpr int kN = TRandom::kStateWords;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

inline uint32_t Twist(uint32_t word, uint32_t nextWord, uint32_t farWord) {
  const uint32_t y = (word & kUpperMask) | (nextWord & kLowerMask);
  return farWord ^ (y >> 1) ^ ((0u - (y & 1u)) & kMatrixA);
}

}  // namespace

TRandom::TRandom() {
  static const unsigned long kDefaultKey[] = {0xD4C4CF4Bul, 0x3E2019A7ul, 0xE6489797ul, 0x5746FCB5ul};
  SeedArray(kDefaultKey, 4);
}

void TRandom::Seed(unsigned s) {
  mState[0] = s;
  for (int i = 1; i < kN; ++i)
    mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + static_cast<uint32_t>(i);
  mIndex = kN;
}

void TRandom::SeedArray(const unsigned long* key, unsigned n) {
  // The reference reads key[0] even for an empty key; seed as {0} instead.
  static const unsigned long kEmptyKey[] = {0};
  if (!key && n) jxWriteDbg(str::getFormatted("TRandom::SeedArray: null key of %u words, seeding as {0}", n));
  if (!key || !n) {
    key = kEmptyKey;
    n = 1;
  }
  Seed(19650218u);
  int i = 1;
  unsigned j = 0;
  for (unsigned k = n > static_cast<unsigned>(kN) ? n : kN; k; --k) {
    // uint32 arithmetic: a 64-bit key word contributes its low 32 bits only.
    mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1664525u)) +
                static_cast<uint32_t>(key[j]) + j;
    if (++i >= kN) {
      mState[0] = mState[kN - 1];
      i = 1;
    }
    if (++j >= n) j = 0;
  }
  for (int k = kN - 1; k; --k) {
    mState[i] = (mState[i] ^ ((mState[i - 1] ^ (mState[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
    if (++i >= kN) {
      mState[0] = mState[kN - 1];
      i = 1;
    }
  }
  mState[0] = 0x80000000u;
  mIndex = kN;
}

void TRandom::Regenerate() {
  int k = 0;
  for (; k < kN - kM; ++k) mState[k] = Twist(mState[k], mState[k + 1], mState[k + kM]);
  for (; k < kN - 1; ++k) mState[k] = Twist(mState[k], mState[k + 1], mState[k + kM - kN]);
  mState[kN - 1] = Twist(mState[kN - 1], mState[0], mState[kM - 1]);
  mIndex = 0;
}

int TRandom::RandRange(int lo, int hi) {
  // Two statements: the first draw must be the high part.
  const uint32_t high = Rand32() >> 5;
  const uint32_t low = Rand32() >> 6;
  const double u = (high * 67108864.0 + low) * (1.0 / 9007199254740992.0);
  // hi - lo + 1 needs 33 bits for wide ranges; the result always fits int.
  const int64_t span = int64_t{hi} - lo + 1;
  return static_cast<int>(lo + static_cast<int64_t>(u * static_cast<double>(span)));
}

float TRandom::RandFloat() {
  // The factor is just under 2^-32, so the largest draw rounds to the float
  // below 1.
  return static_cast<float>(Rand32() * 2.3283063671497593e-10);
}

}  // namespace CV52
