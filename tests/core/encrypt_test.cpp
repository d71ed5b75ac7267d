/*
 * Checks the Blowfish cipher, the TEncrypt layer that turns a key text into a keyed cipher, and
 * the Base64 functions both the key texts and the armoured form rely on. Data goes from plain
 * bytes through padding and block encryption to the binary form, and from there optionally to
 * Base64 text with a closing zero byte; the tests compare the steps with known vectors or with a
 * TBlowfish keyed by hand. How a key text is read depends on the process-wide configuration, so a
 * test must set the switch before it constructs a TEncrypt. The TEncrypt calls are made twice,
 * first without a destination to learn the size and then with a buffer of that size.
 */
#include "core/encrypt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/platform.h"

using namespace CV52;

namespace {

using TBytes = std::vector<uint8_t>;

// Reads two digits a byte; the bound i + 1 < size leaves out an odd last digit, and an empty text
// gives no bytes.
TBytes Hex(const std::string& hex) {
  TBytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Digits are upper case, as in the vector tables, because the results are compared as text.
std::string ToHex(const uint8_t* p, size_t n) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

std::string ToHex(const TBytes& b) { return ToHex(b.data(), b.size()); }

// The bytes are widened to uint32_t before the shift; as plain int, a first byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Big(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

// The buffer has the announced length, then shrinks to the count Base64Encode returns, so a wrong
// count shows up as a wrong text.
std::string B64(const TBytes& b) {
  std::string s(Base64EncodeGetLength(b.size()), '?');
  s.resize(Base64Encode(s.data(), b.data(), b.size()));
  return s;
}

// The decoder may write more bytes than it counts as real: "Zg==" needs a buffer of 3 but yields a
// count of 1. The buffer therefore has the full length first and is cut to the count afterwards.
TBytes Unb64(const std::string& s, size_t* count = nullptr) {
  TBytes out(Base64DecodeGetLength(s.size()));
  const size_t n = Base64Decode(out.data(), s.data(), s.size());
  if (count) *count = n;
  out.resize(n);
  return out;
}

// Each test starts without the key settings and leaves the configuration as
// it found it.
class EncryptTest : public testing::Test {
 protected:
  void SetUp() override {
    // The map is static and shared by the tests of the process, so the copy is taken before the
    // two settings are erased.
    mSaved = TConfig::mConfigMap;
    TConfig::mConfigMap.erase(str("encryption"));
    TConfig::mConfigMap.erase(str(TPlatform::kEncryptionKey));
  }
  void TearDown() override { TConfig::mConfigMap = mSaved; }
  // With this value the key text is decoded at its full length; without it, or with another value
  // such as "on", the text is first brought to twelve digits.
  static void WholeKeys() { TPlatform::SetConfig("encryption", "nvhvkxsz08"); }

  // The binary form of plain under a key text.
  static TBytes Enc(TEncrypt& e, const TBytes& plain) {
    // Without a destination the call only measures. An accepted text needs at least one block,
    // even when it is empty, so 0 here means a refusal; in the second call 0 means success.
    const unsigned need = e.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), nullptr, 0, false);
    TBytes out(need);
    if (need == 0 || e.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), out.data(), need, false) != 0)
      return {};
    return out;
  }

  // Deciphers into a buffer of exactly the size asked for, so a write past
  // it is caught by AddressSanitizer. Returns false for a failed call.
  static bool Dec(TEncrypt& e, const void* src, size_t n, bool armour, TBytes* plain) {
    const unsigned need = e.DecryptBinary(src, static_cast<unsigned>(n), nullptr, 0, armour);
    plain->clear();
    // Nothing to write can mean an empty plain text or refused data, such as broken padding. Both
    // leave a last size of 0 and count as a defined result, so callers must look at plain to learn
    // what came out.
    if (need == 0) return e.GetLastSize() == 0;
    auto buffer = std::make_unique<uint8_t[]>(need);
    if (e.DecryptBinary(src, static_cast<unsigned>(n), buffer.get(), need, armour) != 0) return false;
    // After a successful call the last size must repeat the measured size.
    if (e.GetLastSize() != static_cast<int32_t>(need)) return false;
    plain->assign(buffer.get(), buffer.get() + need);
    return true;
  }

 private:
  std::map<str, str> mSaved;
};

// ---------------------------------------------------------------- cipher

struct TVector {
  // The three texts are hex; plain and cipher are one 8-byte block each.
  const char* key;
  const char* plain;
  const char* cipher;
};

// The published Blowfish ECB vectors (8-byte keys).
const TVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(Blowfish, PublishedVectorsOnHalvesAndBlocks) {
  for (const TVector& v : kEcbVectors) {
    SCOPED_TRACE(v.key);
    const TBytes key = Hex(v.key), plain = Hex(v.plain), cipher = Hex(v.cipher);
    TBlowfish bf;
    ASSERT_TRUE(bf.Init(key.data(), key.size()));
    // The first four bytes form the left half; Encrypt and Decrypt change both halves in place,
    // which is why the same variables are checked after either call.
    uint32_t left = Big(plain.data()), right = Big(plain.data() + 4);
    ASSERT_TRUE(bf.Encrypt(left, right));
    EXPECT_EQ(left, Big(cipher.data()));
    EXPECT_EQ(right, Big(cipher.data() + 4));
    ASSERT_TRUE(bf.Decrypt(left, right));
    EXPECT_EQ(left, Big(plain.data()));
    EXPECT_EQ(right, Big(plain.data() + 4));
    // The stored byte order: left half first, most significant byte first.
    TBytes block = plain;
    bf.EncryptBlocks(block.data(), block.data(), block.size());
    EXPECT_EQ(ToHex(block), v.cipher);
  }
}

// The published variable-key-length vectors: plaintext FEDCBA9876543210
// under the first n bytes of F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677.
TEST(Blowfish, PublishedVectorsForEveryKeyLength) {
  const char* const expected[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
      "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
      "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
      "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
  const TBytes key = Hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  // Entry n - 1 belongs to the key of n bytes, so the 24 entries cover lengths 1 to 24, the very
  // short ones included.
  for (size_t n = 1; n <= key.size(); ++n) {
    SCOPED_TRACE(n);
    TBlowfish bf;
    ASSERT_TRUE(bf.Init(key.data(), n));
    TBytes block = Hex("FEDCBA9876543210");
    bf.EncryptBlocks(block.data(), block.data(), 8);
    EXPECT_EQ(ToHex(block), expected[n - 1]);
  }
}

TEST(Blowfish, LongKeysUseTheFirst72BytesAndEmptyKeysAreRefused) {
  TBytes key(100);
  // Since 37 is odd, the 100 key bytes are all different, so a byte that is dropped or replaced by
  // another changes the key.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 37 + 11);
  // Enciphers a fixed block and returns both halves as one number, which serves as a fingerprint
  // of the first n key bytes.
  auto first = [&](size_t n) {
    TBlowfish bf;
    EXPECT_TRUE(bf.Init(key.data(), n));
    uint32_t l = 1, r = 2;
    bf.Encrypt(l, r);
    return (uint64_t{l} << 32) | r;
  };
  // Blowfish mixes the key into 18 subkeys of 4 bytes, repeating a shorter key from its start: 18
  // * 4 = 72 bytes take part. With 56 bytes the 57th place is filled by key[0] = 11, with 57 bytes
  // by key[56] = 56 * 37 + 11 = 2083, or 35 modulo 256, so the ciphers differ.
  EXPECT_EQ(first(72), first(73));
  EXPECT_EQ(first(72), first(100));
  EXPECT_NE(first(56), first(57));  // bytes past the library's nominal 56 still count
  EXPECT_NE(first(71), first(72));

  TDbgCapture log;
  TBlowfish bf;
  EXPECT_FALSE(bf.Init(key.data(), 0));
  EXPECT_FALSE(bf.IsKeyed());
  EXPECT_TRUE(log.Contains("empty key"));
  uint32_t l = 5, r = 6;
  // A cipher without a key must refuse and leave the halves as they were, not hand back something
  // that looks enciphered.
  EXPECT_FALSE(bf.Encrypt(l, r));
  EXPECT_EQ(l, 5u);
  EXPECT_TRUE(bf.EncryptString("abc", 3).empty());
  EXPECT_TRUE(bf.DecryptString("abcdefgh", 8).empty());
}

TEST(Blowfish, StringFormPadsAndChecksPadding) {
  TBlowfish bf;
  const TBytes key = Hex("0123456789ABCDEF");
  ASSERT_TRUE(bf.Init(key.data(), key.size()));
  // The lengths surround the block limit. Padding is added even to whole blocks: 7 bytes become 8
  // with one byte 01, 8 become 16 with eight bytes 08, and 100 become 104 with four bytes 04.
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 100u}) {
    const std::string plain(n, 'q');
    const TBytes enc = bf.EncryptString(plain.data(), n);
    EXPECT_EQ(enc.size(), (n / 8 + 1) * 8);
    TBytes raw = enc;
    // DecryptBlocks does not strip padding, so the added bytes can be inspected here;
    // DecryptString below removes them.
    bf.DecryptBlocks(raw.data(), raw.data(), raw.size());
    const size_t pad = raw.size() - n;
    EXPECT_EQ(TBytes(raw.begin() + n, raw.end()), TBytes(pad, static_cast<uint8_t>(pad)));
    const TBytes dec = bf.DecryptString(enc.data(), enc.size());
    EXPECT_EQ(std::string(dec.begin(), dec.end()), plain);
  }
  TDbgCapture log;
  const TBytes enc = bf.EncryptString("0123456789", 10);
  // Ten bytes encipher to 16, so a length of 15 cuts into the second block.
  EXPECT_TRUE(bf.DecryptString(enc.data(), 15).empty());
  EXPECT_TRUE(log.Contains("not whole blocks"));
}

// A key that the cipher library reports as weak is still the standard
// cipher (the vector comes from an independent implementation), so stored
// data under such a key stays readable.
TEST_F(EncryptTest, WeakKeyStillWorks) {
  TDbgCapture log;
  TEncrypt e("ArhI63EYgAAA");  // key bytes 02B848EB7118800000
  EXPECT_TRUE(e.IsKeyed());
  EXPECT_TRUE(log.Contains("weak"));
  // The warning about the key must not reveal its text.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.find("ArhI63EYgAAA"), std::string::npos);
  // Eight zero bytes fill one block and the padding adds another, hence 16; the first block alone
  // is compared with the vector.
  const TBytes enc = Enc(e, TBytes(8, 0));
  ASSERT_EQ(enc.size(), 16u);
  EXPECT_EQ(ToHex(enc.data(), 8), "2DF32B7F2B067012");
  TBytes plain;
  ASSERT_TRUE(Dec(e, enc.data(), enc.size(), false, &plain));
  EXPECT_EQ(plain, TBytes(8, 0));
}

// ---------------------------------------------------------------- TEncrypt

// With whole key texts, 24 key bytes that repeat an 8-byte key three times
// key the cipher as that key does, so the published vectors reach the
// stored form through the whole chain: key text, Base64, key schedule,
// padding and byte order.
TEST_F(EncryptTest, PublishedVectorsThroughTheStoredForm) {
  WholeKeys();
  for (const TVector& v : kEcbVectors) {
    SCOPED_TRACE(v.key);
    const TBytes eight = Hex(v.key);
    TBytes key;
    // Three copies make 24 bytes, which Base64 writes without "=". A single 8-byte key would end
    // in "=", which is decoded as a ninth zero byte and would give a different key. The repetition
    // changes nothing, because the key schedule repeats a short key in the same way.
    for (int copy = 0; copy < 3; ++copy) key.insert(key.end(), eight.begin(), eight.end());
    TEncrypt e(str(B64(key).c_str()));
    const TBytes enc = Enc(e, Hex(v.plain));
    ASSERT_EQ(enc.size(), 16u);
    EXPECT_EQ(ToHex(enc.data(), 8), v.cipher);
    TBlowfish bf;
    bf.Init(key.data(), 8);
    TBytes padBlock(8, 8);
    bf.EncryptBlocks(padBlock.data(), padBlock.data(), 8);
    // Blocks are enciphered independently of one another, so the second one is the padding 08 x 8
    // enciphered by itself, whatever the plain text was.
    EXPECT_EQ(TBytes(enc.begin() + 8, enc.end()), padBlock);
  }
  // Key texts of 4 and 8 digits give 3- and 6-byte keys, shorter than the
  // cipher library takes, and 12 digits a 9-byte key.
  const struct {
    const char* text;
    const char* cipher;
  } shortKeys[] = {{"8OHS", "E9C2B70A1BC65CF3"}, {"8OHSw7Sl", "9457AA83B1928C0D"}, {"8OHSw7Sllod4", "15750E7A4F4EC577"}};
  // The texts decode to the first 3, 6 and 9 bytes of the key used for the key-length vectors, so
  // the expected blocks are entries 3, 6 and 9 of that table.
  for (const auto& k : shortKeys) {
    TEncrypt e(k.text);
    const TBytes enc = Enc(e, Hex("FEDCBA9876543210"));
    ASSERT_EQ(enc.size(), 16u) << k.text;
    EXPECT_EQ(ToHex(enc.data(), 8), k.cipher) << k.text;
  }
}

TEST_F(EncryptTest, SizesAndTheTwoCallProtocol) {
  TEncrypt e("abcdefghijkl");
  // The binary size is (length / 8 + 1) * 8; the armoured size is four digits for each started
  // group of three of those bytes, plus the zero byte. For 100 bytes that is 104 binary, 35
  // groups, 140 digits and 141 in total.
  const struct {
    unsigned length;
    bool armour;
    unsigned need;
  } cases[] = {{0, false, 8},  {1, false, 8},  {7, false, 8},  {8, false, 16}, {9, false, 16},
               {15, false, 16}, {16, false, 24}, {0, true, 13},  {7, true, 13},  {8, true, 25},
               {15, true, 25},  {16, true, 33},  {100, true, 141}};
  const std::string plain(100, 'z');
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << (c.armour ? " armoured" : " binary"));
    EXPECT_EQ(e.EncryptBinary(plain.data(), c.length, nullptr, 0, c.armour), c.need);
    // One byte more than needed, filled with 0xEE, so that a write past the end is seen.
    std::vector<uint8_t> dest(c.need + 1, 0xEE);
    // A destination one byte too short gets the needed size as its answer again, not 0.
    EXPECT_EQ(e.EncryptBinary(plain.data(), c.length, dest.data(), c.need - 1, c.armour), c.need);
    EXPECT_EQ(dest, std::vector<uint8_t>(c.need + 1, 0xEE));  // a short destination is not touched
    EXPECT_EQ(e.EncryptBinary(plain.data(), c.length, dest.data(), c.need, c.armour), 0u);
    EXPECT_EQ(e.GetLastSize(), static_cast<int32_t>(c.need));
    EXPECT_EQ(dest[c.need], 0xEE);
    if (c.armour) {
      EXPECT_EQ(dest[c.need - 1], 0);
      // The armoured form must be the Base64 text of the binary form and nothing else.
      const TBytes binary = Enc(e, TBytes(plain.begin(), plain.begin() + c.length));
      EXPECT_EQ(std::string(dest.begin(), dest.begin() + c.need - 1), B64(binary));
    }
  }
}

TEST_F(EncryptTest, EmptyInputs) {
  TEncrypt e("abcdefghijkl");
  const TBytes enc = Enc(e, {});
  ASSERT_EQ(enc.size(), 8u);
  TBlowfish bf;
  // The key as normalised: of "abcdefghijkl" the first nine digits count and the last three become
  // "A".
  const TBytes key = Unb64("abcdefghiAAA");
  bf.Init(key.data(), key.size());
  TBytes raw = enc;
  bf.DecryptBlocks(raw.data(), raw.data(), 8);
  EXPECT_EQ(raw, TBytes(8, 8));
  // Starts with one byte in it, so that the empty result must come from the call.
  TBytes plain{1};
  EXPECT_TRUE(Dec(e, enc.data(), enc.size(), false, &plain));
  EXPECT_TRUE(plain.empty());
  EXPECT_EQ(e.DecryptBinary(nullptr, 0, nullptr, 0, false), 0u);
  EXPECT_EQ(e.DecryptBinary("", 0, nullptr, 0, true), 0u);
  EXPECT_EQ(e.GetLastSize(), 0);
  EXPECT_EQ(e.DecryptStr(str()), str());
}

// The key text becomes 12 digits whose last three are "A"; the cipher is
// keyed with the 9 bytes they decode to. With the switch the text counts
// whole, "=" groups included.
TEST_F(EncryptTest, KeyNormalisation) {
  // Without the switch "abc" becomes "abcAAAAAAAAA", which decodes to 69B700 and six zero bytes,
  // and longer texts are cut after nine digits, so the three texts beginning "abcdefghi" share one
  // key. With the switch "abcd=" is completed to eight characters and gives six bytes, three of
  // them zero.
  const struct {
    bool whole;
    const char* text;
    const char* keyHex;
  } cases[] = {
      {false, "", "000000000000000000"},
      {false, "abc", "69B700000000000000"},
      {false, "abcdefghi", "69B71D79F821880000"},
      {false, "abcdefghijkl", "69B71D79F821880000"},
      {false, "abcdefghijklmnop", "69B71D79F821880000"},
      {false, "hello world!", "85E965A00C28AC0000"},  // outside the alphabet reads as "A"
      {true, "abcdefghijkl", "69B71D79F8218A3925"},
      {true, "abcdefghijklmnop", "69B71D79F8218A39259A7A29"},
      {true, "abcd=", "69B71D000000"},
  };
  const TBytes plain = Hex("0011223344556677");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The switch from the previous case would otherwise still be set.
    TConfig::mConfigMap.erase(str("encryption"));
    if (c.whole) WholeKeys();
    TEncrypt e(c.text);
    ASSERT_TRUE(e.IsKeyed());
    const TBytes key = Hex(c.keyHex);
    TBlowfish bf;
    bf.Init(key.data(), key.size());
    TBytes block = plain;
    bf.EncryptBlocks(block.data(), block.data(), 8);
    // The cipher text is compared with a cipher keyed directly by the expected bytes, so the key
    // is checked by its effect.
    const TBytes enc = Enc(e, plain);
    ASSERT_EQ(enc.size(), 16u);
    EXPECT_EQ(ToHex(enc.data(), 8), ToHex(block));
  }
  // Any other switch value normalises.
  TPlatform::SetConfig("encryption", "on");
  // The sixteen digits are cut to the same nine that the second text spells out.
  TEncrypt cut("abcdefghijklmnop"), nine("abcdefghiAAA");
  EXPECT_EQ(Enc(cut, plain), Enc(nine, plain));
}

TEST_F(EncryptTest, KeyComesFromConfiguration) {
  TPlatform::SetConfig(TPlatform::kEncryptionKey, "Zm9vYmFyYmF6");
  // sameNine departs from the configured text only after the ninth digit and must give the same
  // cipher; other departs at the ninth and must not.
  TEncrypt fromConfig, fromText("Zm9vYmFyYmF6"), sameNine("Zm9vYmFyYAAA"), other("Zm9vYmFyxmF6");
  const TBytes plain(20, 'p');
  EXPECT_EQ(Enc(fromConfig, plain), Enc(fromText, plain));
  EXPECT_EQ(Enc(fromConfig, plain), Enc(sameNine, plain));
  EXPECT_NE(Enc(fromConfig, plain), Enc(other, plain));
}

TEST_F(EncryptTest, NonAsciiAndEmptyKeysAreRefusedAndNeverLogged) {
  // The literal is split before "cr" because c is a hex digit and would be taken into the escape
  // \xA9.
  const char* const secret = "cl\xC3\xA9s\xC3\xA9" "cr\xC3\xA8te";
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole);
    TConfig::mConfigMap.erase(str("encryption"));
    if (whole) WholeKeys();
    TDbgCapture log;
    // Set before the construction below, since the constructor without arguments takes its key
    // text from the configuration.
    TPlatform::SetConfig(TPlatform::kEncryptionKey, secret);
    TEncrypt e;
    EXPECT_FALSE(e.IsKeyed());
    EXPECT_EQ(log.Count("not ASCII"), 1u);
    const std::string plain = "data";
    char dest[64];
    EXPECT_EQ(e.EncryptBinary(plain.data(), 4, nullptr, 0, false), 0u);
    // With a destination, 0 is also the answer of a successful call; the last size tells the two
    // apart, as it would be 13 here after success.
    EXPECT_EQ(e.EncryptBinary(plain.data(), 4, dest, sizeof dest, true), 0u);
    EXPECT_EQ(e.GetLastSize(), 0);
    EXPECT_EQ(e.DecryptBinary("abcdefgh", 8, dest, sizeof dest, false), 0u);
    EXPECT_EQ(e.DecryptStr("QUJDREVGR0g="), str());
    EXPECT_EQ(log.Count("no usable key"), 1u);  // reported once, not per call
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  // Whole key texts may be empty: nothing keys the cipher, and that is a
  // refusal, not a crash.
  WholeKeys();
  TDbgCapture log;
  TEncrypt empty("");
  EXPECT_FALSE(empty.IsKeyed());
  EXPECT_TRUE(log.Contains("empty key"));
  EXPECT_EQ(empty.EncryptBinary("x", 1, nullptr, 0, false), 0u);
}

// What a store's owner asks before any store is keyed: the refusal is
// told without a line, and it is exactly what the cipher then refuses.
TEST_F(EncryptTest, RefusalOfTellsBeforehandWhatTheCipherRefuses) {
  // The switch decides some of these: the empty text is refused when taken whole but accepted when
  // normalised. "=" is accepted because it is completed to "====" and decodes to three zero bytes,
  // which is a key.
  const struct {
    bool whole;
    const char* text;
    const char* refusal;  // null: keyed
  } cases[] = {
      {true, "V2VkZGluZ1BM", nullptr},
      {true, "V2VkZGluZ1B\xC3\xA9", "is not ASCII"},
      {true, "V2VkZGluZ1BM\xC2\xA0", "is not ASCII"},  // a non-breaking space pasted in
      {true, "", "gives no key bytes"},
      {true, "=", nullptr},
      {false, "", nullptr},  // normalised to twelve "A"
      {false, "\xE2\x80\x9CV2VkZGluZ1BM\xE2\x80\x9D", "is not ASCII"},  // typographic quotes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TConfig::mConfigMap.erase(str("encryption"));
    if (c.whole) WholeKeys();
    TDbgCapture log;
    // Null means the text is accepted; otherwise the reason is a phrase for the caller to report,
    // and this call itself logs nothing.
    const char* refusal = TEncrypt::RefusalOf(str(c.text));
    EXPECT_TRUE(log.Lines().empty());
    if (c.refusal) {
      ASSERT_NE(refusal, nullptr);
      EXPECT_STREQ(refusal, c.refusal);
    } else {
      EXPECT_EQ(refusal, nullptr) << refusal;
    }
    TEncrypt e{str(c.text)};
    // The cipher must agree with the answer given beforehand, under the same switch.
    EXPECT_EQ(e.IsKeyed(), c.refusal == nullptr);
  }
}

TEST_F(EncryptTest, RoundTripOverLengthsWithRandomKeys) {
  // The seed is fixed, so a failing length and key come up again in the next run.
  std::mt19937 rng(20240611);
  auto randomKey = [&](size_t digits) {
    std::string k;
    // The index stays below 64 because entry 64 of the table is "=", which is not a key digit.
    for (size_t i = 0; i < digits; ++i) k += BASE64_TABLE[rng() % 64];
    return k;
  };
  TBytes data(4100);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  for (unsigned n = 0; n <= 4100; ++n) {
    const bool whole = n % 7 == 0;
    TConfig::mConfigMap.erase(str("encryption"));
    if (whole) WholeKeys();
    // Every seventh length uses a whole key text of 1 to 80 digits, which need not be a multiple
    // of four; the others use twelve digits and are normalised.
    const std::string key = randomKey(whole ? 1 + rng() % 80 : 12);
    TEncrypt e(str(key.c_str()));
    const TBytes plain(data.begin(), data.begin() + n);
    const TBytes enc = Enc(e, plain);
    ASSERT_EQ(enc.size(), (n / 8 + 1) * 8u) << n;
    TBytes back;
    ASSERT_TRUE(Dec(e, enc.data(), enc.size(), false, &back)) << n;
    ASSERT_EQ(back, plain) << n << " key " << key;
    if (n % 10 == 0) {  // the armoured form, terminator handed over too
      const unsigned need = e.EncryptBinary(plain.data(), n, nullptr, 0, true);
      std::string text(need, '?');
      ASSERT_EQ(e.EncryptBinary(plain.data(), n, text.data(), need, true), 0u);
      ASSERT_TRUE(Dec(e, text.data(), need, true, &back));
      ASSERT_EQ(back, plain) << n;
      // The same text without its zero byte must decipher to the same data.
      ASSERT_TRUE(Dec(e, text.data(), need - 1, true, &back));
      ASSERT_EQ(back, plain) << n;
    }
  }
}

TEST_F(EncryptTest, InPlaceAndOverlappingBuffers) {
  TEncrypt e("c2VjcmV0a2V5");
  const std::string text = "the quick brown fox jumps over the lazy dog";
  const unsigned n = static_cast<unsigned>(text.size());
  const unsigned need = e.EncryptBinary(text.data(), n, nullptr, 0, false);
  // Made with separate buffers, this is what the overlapping calls below must reproduce.
  const TBytes reference = Enc(e, TBytes(text.begin(), text.end()));
  // Encrypt in place, then decrypt in place as the preference store does.
  std::vector<uint8_t> buf(need);
  std::memcpy(buf.data(), text.data(), n);
  // The source has 43 bytes and the result 48, so the buffer must already have the size of the
  // result.
  ASSERT_EQ(e.EncryptBinary(buf.data(), n, buf.data(), need, false), 0u);
  EXPECT_EQ(buf, reference);
  ASSERT_EQ(e.DecryptBinary(buf.data(), need, buf.data(), need, false), 0u);
  // The buffer still holds 48 bytes after deciphering; only the last size tells that 43 of them
  // are text.
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + e.GetLastSize()), text);
  // Shifted overlaps both ways.
  for (int shift : {-3, 5}) {
    std::vector<uint8_t> big(need + 16);
    // Eight bytes of room on both sides keep the shifted buffers inside: at -3 the result starts
    // at offset 5, at 5 it ends at 8 + 5 + 48 = 61 of 64.
    uint8_t* src = big.data() + 8;
    std::memcpy(src, reference.data(), need);
    ASSERT_EQ(e.DecryptBinary(src, need, src + shift, need, false), 0u) << shift;
    EXPECT_EQ(std::string(src + shift, src + shift + n), text) << shift;
    // The source is written again because the deciphered text has overwritten part of it.
    std::memcpy(src, text.data(), n);
    ASSERT_EQ(e.EncryptBinary(src, n, src + shift, need, false), 0u) << shift;
    EXPECT_EQ(TBytes(src + shift, src + shift + need), reference) << shift;
  }
}

// Deciphered data is outside data: whatever the bytes, the result is either
// a failure or a length within the data, written only inside the buffer the
// call asked for.
TEST_F(EncryptTest, WrongKeysAndTruncatedInputGiveDefinedResults) {
  TEncrypt right("cmlnaHRrZXk="), wrong("d3JvbmdrZXk=");
  const std::string text(50, 'x');
  const TBytes enc = Enc(right, TBytes(text.begin(), text.end()));
  ASSERT_EQ(enc.size(), 56u);
  TBytes plain;
  TDbgCapture log;
  const bool ok = Dec(wrong, enc.data(), enc.size(), false, &plain);
  EXPECT_TRUE(ok);  // a defined result ...
  EXPECT_NE(plain, TBytes(text.begin(), text.end()));
  // At least one padding byte is taken off whenever the data is accepted, so the result is shorter
  // than the input even under a wrong key.
  EXPECT_LT(plain.size(), enc.size());  // ... that is never the plaintext
  for (int k = 0; k < 200; ++k) {
    const std::string key = "key" + std::to_string(k);
    TEncrypt other(str(key.c_str()));
    ASSERT_TRUE(Dec(other, enc.data(), enc.size(), false, &plain));
    ASSERT_LT(plain.size(), enc.size());
  }
  // Cuts that are not a multiple of 8 are refused for their length. At a multiple of 8 the blocks
  // decipher, but the last one then holds text where the padding should be: an "x" is 0x78, far
  // above 8.
  for (size_t cut = 1; cut < enc.size(); ++cut) {
    log.Clear();
    ASSERT_TRUE(Dec(right, enc.data(), cut, false, &plain)) << cut;
    ASSERT_LT(plain.size(), cut) << cut;
    if (cut % 8 != 0) {
      EXPECT_TRUE(plain.empty());
      EXPECT_TRUE(log.Contains("not whole blocks")) << cut;
    }
  }
  const unsigned need = right.EncryptBinary(text.data(), 50, nullptr, 0, true);
  std::string armoured(need, '?');
  right.EncryptBinary(text.data(), 50, armoured.data(), need, true);
  // Cutting only "=" leaves the same text, so cut into the digits.
  const size_t digits = armoured.find('=') == std::string::npos ? need - 1 : armoured.find('=');
  for (size_t cut = 0; cut < digits; ++cut) {
    ASSERT_TRUE(Dec(right, armoured.data(), cut, true, &plain)) << cut;
    ASSERT_LT(plain.size(), 50u) << cut;
    EXPECT_LT(right.DecryptStr(str(armoured.substr(0, cut).c_str())).bytes(), 50) << cut;
  }
}

// A last block whose padding count is 0, above 8, negative, or whose
// padding bytes disagree is refused: only what EncryptString can write is
// read back.
TEST_F(EncryptTest, BrokenPaddingIsRefused) {
  TEncrypt e("cGFkZGluZ2s=");
  // Keyed apart from TEncrypt, so that the test can encipher last blocks that EncryptString would
  // not write.
  TBlowfish bf;
  const TBytes key = Unb64("cGFkZGluZAAA");  // the key text as normalised
  ASSERT_EQ(key.size(), 9u);
  bf.Init(key.data(), key.size());
  // The result is the length left of 16 bytes: a final 01 leaves 15, 02 02 leaves 14 and eight 08
  // leave 8. In the last three rows the count itself is in range, but a byte it covers differs, as
  // in 03 02 03.
  const struct {
    const char* lastBlock;
    int result;
  } cases[] = {
      {"4142434445464701", 15}, {"4142434445460202", 14}, {"0808080808080808", 8},
      {"4142434445464700", -1}, {"4142434445464709", -1}, {"41424344454647FF", -1},
      {"4142434445460302", -1}, {"4142434403030203", -1}, {"0708080808080808", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastBlock);
    // Two blocks, of which the second is replaced by the case's last block before enciphering.
    TBytes data = Hex("30313233343536373031323334353637");
    const TBytes last = Hex(c.lastBlock);
    std::memcpy(data.data() + 8, last.data(), 8);
    bf.EncryptBlocks(data.data(), data.data(), data.size());
    TDbgCapture log;
    TBytes plain;
    // A refusal still counts as a defined result for Dec, so it shows in the empty plain and the
    // log line.
    ASSERT_TRUE(Dec(e, data.data(), data.size(), false, &plain));
    if (c.result < 0) {
      EXPECT_TRUE(plain.empty());
      EXPECT_TRUE(log.Contains("padding"));
    } else {
      EXPECT_EQ(plain.size(), static_cast<size_t>(c.result));
    }
    EXPECT_EQ(bf.DecryptString(data.data(), data.size()).size(), static_cast<size_t>(c.result < 0 ? 0 : c.result));
  }
}

TEST_F(EncryptTest, OversizedLengthsAreRefusedBeforeReading) {
  TEncrypt e("abcdefghijkl");
  TDbgCapture log;
  // Only eight bytes exist behind the huge lengths given, so the size must be judged before the
  // source is touched.
  const uint8_t small[8] = {};
  EXPECT_EQ(e.EncryptBinary(small, 0xFFFFFFF0u, nullptr, 0, false), 0u);
  // This length passes in binary form, as shown below, but its Base64 text would be a third longer
  // and exceed what the signed last size can hold.
  EXPECT_EQ(e.EncryptBinary(small, 0x7FFFFFF0u, nullptr, 0, true), 0u);
  EXPECT_EQ(e.DecryptBinary(small, 0x80000000u, nullptr, 0, false), 0u);
  EXPECT_EQ(log.Count("too many"), 3u);
  EXPECT_EQ(e.GetLastSize(), 0);
  // The largest binary result still fits the last size and is only measured.
  EXPECT_EQ(e.EncryptBinary(small, 0x7FFFFFF0u, nullptr, 0, false), 0x7FFFFFF8u);
  uint8_t dest[16];
  // A null source is accepted only with length 0; here five bytes are claimed.
  EXPECT_EQ(e.EncryptBinary(nullptr, 5, dest, sizeof dest, false), 0u);
  EXPECT_TRUE(log.Contains("no source bytes"));
}

TEST_F(EncryptTest, DecryptStrStopsAtTheFirstZeroByte) {
  TEncrypt e("dGV4dGtleQ==");
  auto armour = [&](const std::string& plain) {
    const unsigned need = e.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), nullptr, 0, true);
    std::string out(need, '?');
    e.EncryptBinary(plain.data(), static_cast<unsigned>(plain.size()), out.data(), need, true);
    // Drops the closing zero byte, leaving just the Base64 text.
    out.resize(need - 1);
    return out;
  };
  EXPECT_EQ(e.DecryptStr(str(armour("hello, world").c_str())), str("hello, world"));
  // The length is given because a string built from the literal alone would end at the zero. All
  // five bytes are enciphered; the text returned ends after "ab".
  EXPECT_EQ(e.DecryptStr(str(armour(std::string("ab\0cd", 5)).c_str())), str("ab"));
  EXPECT_EQ(e.DecryptStr(str(armour("gr\xC3\xBC\xC3\x9F" "e").c_str())), str("gr\xC3\xBC\xC3\x9F" "e"));
  // These 24 characters decode to 18 bytes, the spaces reading as "A", and 18 is not a whole
  // number of blocks.
  EXPECT_EQ(e.DecryptStr(str("not a cipher text at all")), str());
  EXPECT_EQ(e.GetLastSize(), 0);
}

// ---------------------------------------------------------------- Base64

TEST(Base64, Rfc4648Vectors) {
  const struct {
    const char* plain;
    const char* encoded;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const size_t n = std::strlen(c.plain), m = std::strlen(c.encoded);
    EXPECT_EQ(Base64EncodeGetLength(n), m);
    EXPECT_EQ(B64(TBytes(c.plain, c.plain + n)), c.encoded);
    // The announced decoding length counts "=" too: "Zg==" announces 3 bytes, while the count
    // returned below is 1.
    EXPECT_EQ(Base64DecodeGetLength(m), m / 4 * 3);
    size_t count = 0;
    const TBytes back = Unb64(c.encoded, &count);
    EXPECT_EQ(count, n);
    EXPECT_EQ(std::string(back.begin(), back.end()), c.plain);
  }
  // With no input the null destination is never written, and the result is 0.
  EXPECT_EQ(Base64Encode(nullptr, "x", 0), 0u);
}

TEST(Base64, ConstantsAndTables) {
  EXPECT_EQ(BASE64_INPUT, 3);
  EXPECT_EQ(BASE64_OUTPUT, 4);
  EXPECT_EQ(BASE64_DECODE_INPUT, 4);
  EXPECT_EQ(BASE64_DECODE_OUTPUT, 3);
  // The 64 digits are followed by "=" at index 64.
  EXPECT_EQ(std::strlen(BASE64_TABLE), 65u);
  EXPECT_EQ(BASE64_TABLE[64], '=');
  for (int v = 0; v < 64; ++v) EXPECT_EQ(BASE64_DECODE_TABLE[static_cast<unsigned char>(BASE64_TABLE[v])], v);
  // "=" has a value of its own so that the decoder can recognise it; characters outside the
  // alphabet map to 0, the same as "A".
  EXPECT_EQ(BASE64_DECODE_TABLE['='], 64);
  EXPECT_EQ(BASE64_DECODE_TABLE['-'], 0);
  EXPECT_EQ(BASE64_DECODE_TABLE[0xFF], 0);
}

TEST(Base64, BytesAboveSevenBitsRoundTrip) {
  EXPECT_EQ(B64(Hex("FFFE80007F")), "//6AAH8=");
  TBytes all(256);
  // Descending from 255, so that even the shortest parts consist of high bytes, which a signed
  // char would turn negative.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(255 - i);
  // Running through the lengths one by one covers endings with no "=", one and two.
  for (size_t n = 0; n <= all.size(); ++n) {
    const TBytes part(all.begin(), all.begin() + n);
    ASSERT_EQ(Unb64(B64(part)), part) << n;
  }
}

TEST(Base64, LenientDecoding) {
  const struct {
    const char* text;
    // Given explicitly, as one text contains zero bytes at which strlen would stop.
    size_t length;
    const char* bytesHex;  // all bytes written, real ones first
    // Only "=" at the end lowers the count: "Zg==Zg==" writes six bytes and counts four, the "="
    // in the middle counting as data. "Q" is completed to "Q===" and, like it, writes three bytes
    // but counts none.
    size_t count;
  } cases[] = {
      {"Zm9vYg", 6, "666F6F620000", 4},            // completed with "="
      {"Zm9vYmE", 7, "666F6F626100", 5},
      {"Zm9v!!!!", 8, "666F6F000000", 6},          // outside the alphabet reads as "A"
      {"Zm9v\x80\xFF\xC3\xA9", 8, "666F6F000000", 6},  // so do bytes above 0x7F
      {"Zg==Zg==", 8, "660000660000", 4},          // "=" inside the text adds zero bits
      {"Q===", 4, "400000", 0},
      {"Q", 1, "400000", 0},
      {"====", 4, "000000", 0},
      {"Zm9v\0\0\0\0", 8, "666F6F000000", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytesHex);
    TBytes out(Base64DecodeGetLength(c.length));  // exactly what is written
    EXPECT_EQ(Base64Decode(out.data(), c.text, c.length), c.count);
    EXPECT_EQ(ToHex(out), c.bytesHex);
  }
  // A missing destination gives 0 even though there is text to decode.
  EXPECT_EQ(Base64Decode(nullptr, "QUJD", 4), 0u);
  EXPECT_EQ(Base64DecodeGetLength(0), 0u);
  // Five digits are completed to eight, which decode to six bytes.
  EXPECT_EQ(Base64DecodeGetLength(5), 6u);
}

}  // namespace
