// The MD5 digest (RFC 1321), computed by Nettle, with its 32-digit
// lower-case hexadecimal text, which lives in the object. One MD5 serves the
// promotion files' checksums, the launch reporter's hashed address and the
// service backend's device hash and test groups.
//
// Configuration read: none.
#pragma once

#include <nettle/md5.h>

#include <cstdint>

class MD5 {
 public:
  MD5();
  virtual ~MD5() = default;

  // Back to the state of a new digest.
  void Init();
  void Update(const unsigned char* bytes, unsigned length);
  // Pads, fills the digest and its text.
  void Final();
  // Writes the digest's text (Final does it too).
  void writeToString();

  // The digest of the text's bytes up to its terminating zero; the text
  // of the digest.
  const char* digestString(const char* text);
  // The digest of a real file's bytes, read in 1024-byte blocks; null, with
  // "<path> can't be opened" in the log, when it cannot be read.
  const char* digestFile(const char* path);

  const uint8_t* Digest() const { return mDigest; }
  const char* Text() const { return mDigestChars; }

 private:
  md5_ctx mContext;
  uint8_t mDigest[16] = {};
  char mDigestChars[33] = {};
};
