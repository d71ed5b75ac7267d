// The engine's pseudo-random generator, the 32-bit Mersenne Twister MT19937
// with the reference seeding, so a given seed reproduces the reference
// sequence bit for bit; and the 128-bit identifiers made from the time and
// the C library's generator.
#pragma once

#include <cstdint>

namespace CV52 {

class str;

class TRandom {
 public:
  static constexpr int kStateWords = 624;

  // Seeded with a fixed key, so every default-constructed generator yields
  // the same sequence.
  TRandom();

  // The reference init_genrand.
  void Seed(unsigned s);
  // The reference init_by_array. Only the low 32 bits of each key word count.
  // An empty key (n = 0 or a null key) seeds as the one-word key {0}.
  void SeedArray(const unsigned long* key, unsigned n);

  // The reference genrand_int32.
  uint32_t Rand32() {
    if (mIndex >= kStateWords) Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
  }

  // lo + trunc(u * (hi - lo + 1)) with u the reference 53-bit fraction in
  // [0, 1) made from two draws. Every value of lo..hi is equally likely; for
  // hi < lo the result lies between hi + 2 and lo.
  int RandRange(int lo, int hi);

  // One draw scaled into [0, 1) as a float; the largest draw gives
  // 0.99999994, never 1.
  float RandFloat();

 private:
  void Regenerate();

  uint32_t mState[kStateWords];
  int32_t mIndex;  // kStateWords or more: regenerate before the next draw
};

}  // namespace CV52
