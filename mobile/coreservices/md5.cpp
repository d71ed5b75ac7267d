/*
 * Wraps Nettle's incremental MD5 so that a caller gets both the 16 raw bytes and their text. The
 * two digest helpers begin with Init, so one object can serve many digests, but the text they
 * return is the object's own buffer and the next digest overwrites it.
 */
#include "mobile/coreservices/md5.h"

#include <cstdio>
#include <cstring>

#include "base/debug.h"
#include "base/str.h"

MD5::MD5() { Init(); }

void MD5::Init() {
  md5_init(&mContext);
  std::memset(mDigest, 0, sizeof mDigest);
  std::memset(mDigestChars, 0, sizeof mDigestChars);
}

void MD5::Update(const unsigned char* bytes, unsigned length) {
  if (bytes && length) md5_update(&mContext, length, bytes);
}

void MD5::Final() {
  md5_digest(&mContext, sizeof mDigest, mDigest);
  writeToString();
}

void MD5::writeToString() {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte comes first: 0xAF gives "a", then "f".
    mDigestChars[2 * i] = kHex[mDigest[i] >> 4];
    mDigestChars[2 * i + 1] = kHex[mDigest[i] & 15];
  }
  mDigestChars[32] = 0;
}

const char* MD5::digestString(const char* text) {
  Init();
  if (text) Update(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(std::strlen(text)));
  Final();
  return mDigestChars;
}

const char* MD5::digestFile(const char* path) {
  Init();
  FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    CV52::jxWriteDbg(CV52::str::getFormatted("%s can't be opened", path ? path : ""));
    return nullptr;
  }
  unsigned char block[1024];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) Update(block, static_cast<unsigned>(n));
  // fread returns 0 at the end and on an error alike, so ferror tells them apart, and must do so
  // before fclose.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    CV52::jxWriteDbg(CV52::str::getFormatted("%s can't be read to its end", path));
    return nullptr;
  }
  Final();
  return mDigestChars;
}
