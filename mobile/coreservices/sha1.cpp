/*
 * Feeds bytes to Nettle's SHA-1 context and keeps the finished words, with two flags that decide
 * whether more input or a result is allowed.
 */
#include "mobile/coreservices/sha1.h"

SHA1::SHA1() { Reset(); }

void SHA1::Reset() {
  sha1_init(&mContext);
  mLengthBytes = 0;
  mComputed = false;
  mCorrupted = false;
}

void SHA1::Input(const unsigned char* bytes, unsigned length) {
  // Tested first, so an empty input is harmless even with a null pointer or after Result.
  if (length == 0) return;
  if (mComputed || !bytes) {
    mCorrupted = true;
    return;
  }
  // The length in bits must fit in 64 bits.
  if (length > (UINT64_MAX >> 3) - mLengthBytes) {
    mCorrupted = true;
    return;
  }
  mLengthBytes += length;
  sha1_update(&mContext, length, bytes);
}

void SHA1::Input(const char* bytes, unsigned length) { Input(reinterpret_cast<const unsigned char*>(bytes), length); }

bool SHA1::Result(unsigned* digest) {
  if (mCorrupted) return false;
  if (!mComputed) {
    uint8_t bytes[SHA1_DIGEST_SIZE];
    // Nettle resets the context as it writes the digest, so the words must be kept in mDigest for
    // later calls.
    sha1_digest(&mContext, sizeof bytes, bytes);
    // Words are assembled high byte first: 0x67, 0x45, 0x23, 0x01 become 0x67452301.
    for (int i = 0; i < 5; ++i)
      mDigest[i] = static_cast<unsigned>(bytes[4 * i]) << 24 | static_cast<unsigned>(bytes[4 * i + 1]) << 16 |
                   static_cast<unsigned>(bytes[4 * i + 2]) << 8 | static_cast<unsigned>(bytes[4 * i + 3]);
    mComputed = true;
  }
  for (int i = 0; i < 5; ++i) digest[i] = mDigest[i];
  return true;
}
