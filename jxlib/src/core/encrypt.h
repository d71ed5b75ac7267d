// The cipher of the engine's stored data: Blowfish in ECB mode over the data
// padded to whole blocks, optionally armoured as Base64 text, and the
// engine's own Base64 codec (standard alphabet, lenient decoding).
//
// Stored form (binary): the plaintext, then n bytes of value n where
// n = 8 - (length mod 8), enciphered block by block with no chaining; in each
// block the first four bytes are the left half and the last four the right
// half, most significant byte first. Armoured form: that in Base64, then one
// zero byte that counts in the size.
//
// Configuration read: "encryptionkey" (the key text), "encryption" (the
// switch between the full key text and its shortened legacy form).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/str.h"

struct blowfish_ctx;

namespace CV52 {

// Base64 groups: 3 bytes become 4 digits and back.
inline constexpr int BASE64_INPUT = 3;
inline constexpr int BASE64_OUTPUT = 4;
inline constexpr int BASE64_DECODE_INPUT = 4;
inline constexpr int BASE64_DECODE_OUTPUT = 3;
// The 64 digits in value order, then the padding character.
inline constexpr char BASE64_TABLE[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
// Every byte's digit value: "=" is 64; a byte outside the alphabet reads as
// 0 (it is not rejected).
inline constexpr std::array<uint8_t, 256> BASE64_DECODE_TABLE = [] {
  std::array<uint8_t, 256> table{};
  for (uint8_t v = 0; v <= 64; ++v) table[static_cast<unsigned char>(BASE64_TABLE[v])] = v;
  return table;
}();

// 4 x ceiling(n / 3).
size_t Base64EncodeGetLength(size_t n);
// Writes Base64EncodeGetLength(n) digits (no terminator) and returns their
// number; 0 for an empty source.
size_t Base64Encode(char* dest, const void* src, size_t n);
// 3 x ceiling(m / 4): the bytes Base64Decode writes for a text of m bytes.
size_t Base64DecodeGetLength(size_t m);
// Decodes a text (completed with "=" to whole groups of 4) into
// Base64DecodeGetLength(length) bytes at dest, and returns the number of real
// bytes: 3 per group, less one for each "=" ending the last group. "=" and
// characters outside the alphabet contribute zero bits.
size_t Base64Decode(void* dest, const char* text, size_t length);

// The block cipher, keyed once. Keys of any length from 1 byte work: a key
// shorter than the cipher library accepts is repeated (the key schedule
// cycles the key bytes, so the repeat keys the cipher identically) and bytes
// past the 72 the schedule reads are dropped.
class TBlowfish {
 public:
  TBlowfish();
  ~TBlowfish();
  TBlowfish(const TBlowfish&) = delete;
  TBlowfish& operator=(const TBlowfish&) = delete;

  // Keys the cipher. An empty key cannot key it: that is refused with a log
  // line and false, and the cipher stays unkeyed.
  bool Init(const void* key, size_t keyLength);
  bool IsKeyed() const { return mKeyed; }

  // One block as two halves, in place; false (halves untouched) when unkeyed.
  bool Encrypt(uint32_t& left, uint32_t& right) const;
  bool Decrypt(uint32_t& left, uint32_t& right) const;

  // Whole 8-byte blocks in the stored byte order; dest may equal src. The
  // caller makes sure the cipher is keyed and length is a multiple of 8.
  void EncryptBlocks(uint8_t* dest, const uint8_t* src, size_t length) const;
  void DecryptBlocks(uint8_t* dest, const uint8_t* src, size_t length) const;

  // The padded, enciphered form of the source (always at least 8 bytes);
  // empty when the cipher is unkeyed.
  std::vector<uint8_t> EncryptString(const void* src, size_t length) const;
  // The plaintext of enciphered data. Empty for an empty source and, with a
  // log line, for data that cannot be the output of EncryptString under this
  // key: not whole blocks, or not ending in 1 to 8 bytes that each hold
  // their count.
  std::vector<uint8_t> DecryptString(const void* src, size_t length) const;

  // The plaintext length of enciphered data whose last block deciphers to
  // `lastBlock`, or -1 when its padding is broken.
  static int64_t PlainLength(const uint8_t lastBlock[8], size_t length);

 private:
  std::unique_ptr<blowfish_ctx> mCtx;
  bool mKeyed = false;
};

// Encrypts and decrypts with the two-call protocol: a call with a null or
// too small destination answers the size it needs, a call with room for the
// result writes it and answers 0. Whenever a call answers 0, GetLastSize()
// is the number of bytes it wrote (0 for a failure, whose destination is
// left untouched).
class TEncrypt {
 public:
  // Keyed with the configuration value "encryptionkey".
  TEncrypt();
  // Keyed with a key text: the Base64 of the key bytes, normalised to 12
  // characters whose last three are "A" (9 key bytes) unless the
  // configuration value "encryption" is "nvhvkxsz08", which takes the text
  // whole. A text that is not ASCII, or that gives no key bytes, is refused
  // with a log line: the object then stays unkeyed and every call fails.
  explicit TEncrypt(const str& keyText);
  TEncrypt(const TEncrypt&) = delete;
  TEncrypt& operator=(const TEncrypt&) = delete;

  bool IsKeyed() const { return mCipher.IsKeyed(); }

  // Why the cipher would refuse `keyText` ("is not ASCII", "gives no key
  // bytes"), or null when it would take it. Says nothing of whether it is
  // the key a store was written with; writes no line, so an owner can stop
  // before any store is keyed.
  static const char* RefusalOf(const str& keyText);

  // Enciphers length bytes; the result is never shorter than 8 bytes, so a
  // size query answering 0 means failure (unkeyed, or a result too large).
  unsigned EncryptBinary(const void* src, unsigned length, void* dest, unsigned size, bool armour);
  // Deciphers length bytes (an armoured text ends at its first zero byte).
  // Damaged data, data under another key and truncated data give a zero-byte
  // result with a log line.
  unsigned DecryptBinary(const void* src, unsigned length, void* dest, unsigned size, bool armour);
  // The plaintext of an armoured text up to its first zero byte, or "".
  str DecryptStr(const str& text);
  // Deciphers whole blocks as they are, looking for no padding and writing
  // no line: what a store reads to tell whether its file was written under
  // this key at all (a start it knows, the padding of a payload's last
  // block) before it calls anything damaged. False, with nothing written,
  // when the cipher is unkeyed or `length` is not whole blocks; dest may
  // equal src.
  bool DecryptBlocks(const void* src, size_t length, void* dest) const;
  int32_t GetLastSize() const { return mLastSize; }

 private:
  void KeyFromText(const str& keyText);
  bool CheckKeyed(const char* what);
  unsigned Fail(const char* line);

  TBlowfish mCipher;
  int32_t mLastSize = 0;
  bool mReportedUnkeyed = false;
};

}  // namespace CV52
