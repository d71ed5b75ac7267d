// Enciphered stores and Base64 texts are outside data: any bytes must
// decode and decipher safely, and every result must stay inside the buffer
// it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/encrypt.h"

using namespace CV52;

namespace {

TEncrypt& Cipher() {
  static TEncrypt sCipher(str("ZnV6emtleUFB"));
  return sCipher;
}

// Deciphers into a buffer of exactly the size asked for.
void Decipher(const uint8_t* data, unsigned size, bool armour) {
  TEncrypt& e = Cipher();
  const unsigned need = e.DecryptBinary(data, size, nullptr, 0, armour);
  if (need == 0) {
    if (e.GetLastSize() != 0) __builtin_trap();
    return;
  }
  if (!armour && need >= size) __builtin_trap();
  auto out = std::make_unique<uint8_t[]>(need);
  if (e.DecryptBinary(data, size, out.get(), need, armour) != 0) __builtin_trap();
  if (e.GetLastSize() != static_cast<int32_t>(need)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const unsigned n = static_cast<unsigned>(size);

  // Base64 writes exactly what it announces and never counts more.
  const size_t room = Base64DecodeGetLength(size);
  auto decoded = std::make_unique<uint8_t[]>(room ? room : 1);
  const size_t count = Base64Decode(decoded.get(), reinterpret_cast<const char*>(data), size);
  if (count > room) __builtin_trap();

  Decipher(data, n, false);
  Decipher(data, n, true);
  const str text(reinterpret_cast<const char*>(data), size);
  Cipher().DecryptStr(text);

  // Whatever the bytes, enciphering them must give them back.
  TEncrypt& e = Cipher();
  const unsigned need = e.EncryptBinary(data, n, nullptr, 0, size & 1);
  auto enc = std::make_unique<uint8_t[]>(need);
  if (e.EncryptBinary(data, n, enc.get(), need, size & 1) != 0) __builtin_trap();
  const unsigned back = e.DecryptBinary(enc.get(), need, nullptr, 0, size & 1);
  if (back != n && !(n == 0 && back == 0)) __builtin_trap();
  auto plain = std::make_unique<uint8_t[]>(n ? n : 1);
  if (e.DecryptBinary(enc.get(), need, plain.get(), n, size & 1) != 0) __builtin_trap();
  if (n && std::memcmp(plain.get(), data, n) != 0) __builtin_trap();
  return 0;
}
