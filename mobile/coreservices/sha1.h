// The SHA-1 digest (FIPS 180-1), computed by Nettle: bytes go in with Input,
// Result gives the five 32-bit words H0 to H4. Padding happens once, at the
// first Result; a later Result gives the same words. Input after Result, or
// a message longer than 2^64 - 1 bits, corrupts the state: Result then
// answers false until the object is Reset.
//
// Configuration read: none.
#pragma once

#include <nettle/sha1.h>

#include <cstdint>

class SHA1 {
 public:
  SHA1();
  virtual ~SHA1() = default;

  void Reset();
  void Input(const unsigned char* bytes, unsigned length);
  void Input(const char* bytes, unsigned length);
  // Writes the five digest words and answers true; false when corrupted.
  bool Result(unsigned* digest);

 private:
  sha1_ctx mContext;
  uint64_t mLengthBytes = 0;
  unsigned mDigest[5] = {};
  bool mComputed = false;
  bool mCorrupted = false;
};
