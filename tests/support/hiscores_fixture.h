// What the high-score tests share: a scratch file system with a bundle of
// its own (cwd = bundle folder, "assets/" beside the user folder), the key
// in configuration, and a codec of the store and submission formats written
// from their description alone, over Nettle's Blowfish and Base64, so no
// code of the engine's cipher checks itself.
#pragma once

#include <gtest/gtest.h>
#include <nettle/base64.h>
#include <nettle/blowfish.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/hiscores/jxhiscores.h"
#include "core/services.h"
#include "support/fs_fixture.h"

namespace hiscores_test {

// A key text and the key bytes it stands for (its twelve Base64 digits).
inline const char* const kKeyText = "abcdefghiAAA";
inline const uint8_t kKeyBytes[9] = {0x69, 0xB7, 0x1D, 0x79, 0xF8, 0x21, 0x88, 0x00, 0x00};
// The store's check seed as the format writes it down: "JXHS", lane 0 first.
constexpr uint32_t kSeed = 0x5348584Au;

inline std::string Le32(uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
          static_cast<char>(v >> 24 & 0xFF)};
}

class TCodec {
 public:
  TCodec() { blowfish_set_key(&mCtx, sizeof kKeyBytes, kKeyBytes); }

  // Padding of n bytes of value n (1 to 8), ECB.
  std::string Encipher(const std::string& plain) const {
    const size_t pad = 8 - plain.size() % 8;
    std::string block = plain + std::string(pad, static_cast<char>(pad));
    blowfish_encrypt(&mCtx, block.size(), reinterpret_cast<uint8_t*>(block.data()),
                     reinterpret_cast<const uint8_t*>(block.data()));
    return block;
  }
  // The plaintext, or "<bad>" for data that is not whole blocks or whose
  // padding is broken.
  std::string Decipher(const std::string& data) const {
    if (data.empty() || data.size() % 8) return "<bad>";
    std::string plain = data;
    blowfish_decrypt(&mCtx, plain.size(), reinterpret_cast<uint8_t*>(plain.data()),
                     reinterpret_cast<const uint8_t*>(plain.data()));
    const unsigned pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > 8) return "<bad>";
    for (size_t i = plain.size() - pad; i < plain.size(); ++i)
      if (static_cast<unsigned char>(plain[i]) != pad) return "<bad>";
    plain.resize(plain.size() - pad);
    return plain;
  }

  static uint32_t Check(const std::string& body, uint32_t seed) {
    uint8_t lanes[4] = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8), static_cast<uint8_t>(seed >> 16),
                        static_cast<uint8_t>(seed >> 24)};
    for (size_t i = 0; i < body.size(); ++i) lanes[i % 4] ^= static_cast<uint8_t>(body[i]);
    return lanes[0] | lanes[1] << 8 | lanes[2] << 16 | static_cast<uint32_t>(lanes[3]) << 24;
  }

  // A store file holding the XML text.
  std::string Store(const std::string& xml, uint32_t seed = kSeed) const {
    const std::string body = Encipher(xml + '\0');
    return body + Encipher(Le32(Check(body, seed)));
  }
  // The XML text of a store file (without its NUL), or "<bad>" when its check
  // value, padding or NUL is wrong.
  std::string Open(const std::string& file) const {
    if (file.size() < 16) return "<bad>";
    const std::string body = file.substr(0, file.size() - 8);
    if (Decipher(file.substr(file.size() - 8)) != Le32(Check(body, kSeed))) return "<bad>";
    const std::string text = Decipher(body);
    if (text == "<bad>" || text.empty() || text.back() != 0) return "<bad>";
    return text.substr(0, text.size() - 1);
  }

  // An armoured submission: Base64 digits of the enciphered document.
  std::string Unarmour(const std::string& digits) const {
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    std::string bytes(BASE64_DECODE_LENGTH(digits.size()), '\0');
    size_t n = bytes.size();
    if (!base64_decode_update(&ctx, &n, reinterpret_cast<uint8_t*>(bytes.data()), digits.size(), digits.data()) ||
        !base64_decode_final(&ctx))
      return "<bad base64>";
    bytes.resize(n);
    return Decipher(bytes);
  }

 private:
  blowfish_ctx mCtx;
};

// A file system with the user folder, the bundle folder as the working
// directory (its "assets/" the resources), and the key set.
class HiscoresFixture : public TFsFixture {
 protected:
  void SetUp() override {
    TFsFixture::SetUp();
    CV52::TEngineServices::Reset();
    CV52::TConfig::Set(CV52::TConfig::kEncryptionKey, kKeyText);
    CV52::TConfig::Set(CV52::TConfig::kGameVersion, "1.4");
    CV52::TConfig::Set(CV52::TConfig::kGameName, "Bakery");
  }
  void TearDown() override {
    CV52::TEngineServices::Reset();
    TFsFixture::TearDown();
  }

  std::string StorePath() const { return mRoot + "/home/user/hiscore.dat"; }

  // A new object on the current files, on profile and table.
  std::unique_ptr<CV52::TJxHiscores> Make(bool save = true, const char* profile = "ann", const char* table = "arcade") {
    auto h = std::make_unique<CV52::TJxHiscores>(save);
    h->SetProperty(CV52::TJxHiscores::kProfileName, profile);
    h->SetProperty(CV52::TJxHiscores::kTableName, table);
    return h;
  }

  TCodec mCodec;
};

}  // namespace hiscores_test
