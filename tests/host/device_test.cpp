// Device profile, hardware fingerprint, computer identifier and the
// per-maker device identifier.
#include "host/device.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "host/hostfacts_support.h"

using namespace CV52;

namespace {

// Checks how the host layer describes the machine it runs on. One part sets environment variables
// and reads the device profile back, with defaults where a value is absent or unusable. The rest
// follows a chain: an identity file gives a 64-bit fingerprint, the fingerprint is spelled out as
// a 16-character computer identifier, and an identity file combined with a domain and a key gives
// a device identifier in UUID form. Identity files are written to a temporary folder for each
// test, and captured debug output shows what was reported.
const char kIdA[] = "0123456789abcdef0123456789abcdef\n";
// Differs from kIdA in the last digit alone, e for f, which is a single bit. A fingerprint that
// dropped the tail of the identity would come out equal for both.
const char kIdB[] = "0123456789abcdef0123456789abcdee\n";

}  // namespace

TEST(DeviceProfile, DefaultsAndOverrides) {
  const auto unset = std::nullopt;
  const struct {
    std::optional<std::string> width, height, scale, model;
    uint32_t w, h;
    float s;
    const char* m;
    // An exact count, so a value reported twice fails the row just as an unreported one does.
    size_t logLines;
  } cases[] = {
      {unset, unset, unset, unset, 320, 568, 2.0f, "iPhone", 0},
      {"768", "1024", "2", "iPad", 768, 1024, 2.0f, "iPad", 0},
      {"375", "667", "3", unset, 375, 667, 3.0f, "iPhone", 0},
      // Given landscape, reported upright.
      {"568", "320", "1.5", unset, 320, 568, 1.5f, "iPhone", 0},
      {"1136", unset, unset, unset, 568, 1136, 2.0f, "iPhone", 0},
      // Unusable values keep the defaults, one line each.
      {"0", "-5", "0", "", 320, 568, 2.0f, "iPhone", 4},
      {"320px", "99999", "nan", unset, 320, 568, 2.0f, "iPhone", 3},
      {" 320", "568.0", "4.5", unset, 320, 568, 2.0f, "iPhone", 3},
      {unset, unset, "inf", unset, 320, 568, 2.0f, "iPhone", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width.value_or("-") + " " + c.height.value_or("-") + " " + c.scale.value_or("-"));
    // All four variables are named in each row, so nullopt clears anything inherited from the
    // shell and the defaults really apply. With "1136" alone, the height falls back to 568 and the
    // pair 1136 x 568 is then turned to 568 x 1136.
    TEnvGuard env{{"JX_DEVICE_WIDTH", c.width},
                  {"JX_DEVICE_HEIGHT", c.height},
                  {"JX_DEVICE_SCALE", c.scale},
                  {"JX_DEVICE_MODEL", c.model}};
    // Lives for one row, so the count covers a single read. A row that expects messages needs
    // settings not used just before it, because repeated settings are not reported again.
    TDbgCapture log;
    const TDeviceProfile p = jxGetDeviceProfile();
    EXPECT_EQ(p.mScreenWidthPoints, c.w);
    EXPECT_EQ(p.mScreenHeightPoints, c.h);
    EXPECT_FLOAT_EQ(p.mScreenScale, c.s);
    EXPECT_STREQ(p.mModel.get_utf8(), c.m);
    EXPECT_EQ(log.Lines().size(), c.logLines);
    EXPECT_STREQ(p.mSystemName.get_utf8(), "Linux");
    EXPECT_FALSE(p.mSystemVersion.empty());
  }
}

// The capture spans both groups of settings, while the first guard ends before the second is
// built, so the second saves the original environment and not the first one's values.
TEST(DeviceProfile, ARejectedValueIsSaidOnceHoweverOftenTheSameSettingsAreRead) {
  // A start reads the profile at several steps.
  TDbgCapture log;
  {
    TEnvGuard env{{"JX_DEVICE_WIDTH", std::nullopt}, {"JX_DEVICE_HEIGHT", std::nullopt},
                  {"JX_DEVICE_SCALE", "0.00"}, {"JX_DEVICE_MODEL", std::nullopt}};
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(jxGetDeviceProfile().mScreenScale, 2.0f);
  }
  // The opening quote is part of the search text, which keeps a message about "-0.00" from
  // matching this one.
  EXPECT_EQ(log.Count("JX_DEVICE_SCALE \"0.00\" is not a screen scale"), 1u);
  // Other settings are new settings, and said again.
  TEnvGuard env{{"JX_DEVICE_WIDTH", std::nullopt}, {"JX_DEVICE_HEIGHT", std::nullopt},
                {"JX_DEVICE_SCALE", "-0.00"}, {"JX_DEVICE_MODEL", std::nullopt}};
  for (int i = 0; i < 2; ++i) jxGetDeviceProfile();
  EXPECT_EQ(log.Count("JX_DEVICE_SCALE \"-0.00\" is not a screen scale"), 1u);
}

TEST(Fingerprint, MissingOrMalformedIdentityGivesZeros) {
  TTempDir dir;
  const struct {
    const char* name;
    std::optional<std::string> bytes;
  } cases[] = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"uninitialized", "uninitialized\n"},
      {"short", "0123456789abcdef0123456789abcde\n"},
      {"long", "0123456789abcdef0123456789abcdef0\n"},
      {"two newlines", "0123456789abcdef0123456789abcdef\n\n"},
      {"not hex", "0123456789abcdef0123456789abcdeg\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    // The "missing" row has no bytes and writes nothing, so the path does not exist; the "empty"
    // row creates a file of length zero.
    if (c.bytes) PutFile(path, *c.bytes);
    // Starts at a value other than the expected 0, which proves that a failing call still writes
    // its output.
    int64_t fingerprint = -1;
    TDbgCapture log;
    EXPECT_FALSE(jxGetHardwareFingerprintFrom(str(path.c_str()), fingerprint));
    EXPECT_EQ(fingerprint, 0);
    EXPECT_EQ(log.Count(path), 1u);
    EXPECT_STREQ(jxComputerIdFromFingerprint(fingerprint).get_utf8(), "@B@C@D@E@F@G@H@I");
  }
}

TEST(Fingerprint, StableKeyedAndNotTheIdentityItself) {
  TTempDir dir;
  PutFile(dir / "a", kIdA);
  // Upper-case digits and no final newline: both differences must leave the fingerprint unchanged.
  // Exactly one newline is tolerated, as kIdA has one and the "two newlines" row above is
  // rejected.
  PutFile(dir / "a-upper", "0123456789ABCDEF0123456789ABCDEF");
  PutFile(dir / "b", kIdB);
  int64_t a = 0, again = 0, upper = 0, b = 0;
  ASSERT_TRUE(jxGetHardwareFingerprintFrom(str((dir / "a").c_str()), a));
  ASSERT_TRUE(jxGetHardwareFingerprintFrom(str((dir / "a").c_str()), again));
  ASSERT_TRUE(jxGetHardwareFingerprintFrom(str((dir / "a-upper").c_str()), upper));
  ASSERT_TRUE(jxGetHardwareFingerprintFrom(str((dir / "b").c_str()), b));
  EXPECT_EQ(a, again);
  EXPECT_EQ(a, upper);
  EXPECT_NE(a, b);  // the last bit of the identity matters
  // Zero is what a failed read yields, so a real identity must not produce it here. The two
  // constants below cover both halves of kIdA, since its 16-digit halves are identical.
  EXPECT_NE(a, 0);
  // Neither half of the identity, in either byte order.
  for (const uint64_t raw : {0x0123456789abcdefULL, 0xefcdab8967452301ULL})
    EXPECT_NE(static_cast<uint64_t>(a), raw);
  EXPECT_NE(jxComputerIdFromFingerprint(a), jxComputerIdFromFingerprint(b));
}

// The rows fit this rule: once bytes 6 and 7 are replaced, each byte is XORed with the next and
// the last with byte 0. The low five bits are added to '@', the high three to 'B' plus the pair's
// index. For bytes 1 to 8, pair 0 is 1^2=3, giving "CB", and pair 7 is 5^1=4, giving "DI". For
// 0xE0, byte 0 affects pairs 0 and 7, giving "@I" and "@P".
TEST(ComputerId, BuiltFromTheFingerprintBytes) {
  const struct {
    uint64_t fingerprint;  // byte i is bits 8i to 8i+7
    const char* id;
  } cases[] = {
      {0, "@B@C@D@E@F@G@H@I"},
      // Bytes 1..8; bytes 6 and 7 are replaced by bytes 3 and 4.
      {0x0807060504030201ULL, "CBACGDAECFBGAHDI"},
      {0xFFFF060504030201ULL, "CBACGDAECFBGAHDI"},
      // High bits go to the second character of a pair.
      {0xE0, "@I@C@D@E@F@G@H@P"},
      {0x00000000FF000000ULL, "@B@C_K_L@F_N_O@I"},
  };
  for (const auto& c : cases) {
    const str id = jxComputerIdFromFingerprint(static_cast<int64_t>(c.fingerprint));
    EXPECT_STREQ(id.get_utf8(), c.id) << std::hex << c.fingerprint;
    EXPECT_EQ(id.length_u(), 16);
  }
  // This machine's identifier has the same form whatever its identity.
  const std::string own = jxGetComputerId().get_utf8();
  // Stops the test on a wrong size, because the loop indexes all 16 characters.
  ASSERT_EQ(own.size(), 16u);
  // The first character of a pair has 32 possible values and the second has eight, in a window
  // that moves up by one per pair: 'B' to 'I' for pair 0, 'I' to 'P' for pair 7.
  for (size_t i = 0; i < 16; i += 2) {
    EXPECT_TRUE(own[i] >= '@' && own[i] <= '_') << own;
    EXPECT_TRUE(own[i + 1] >= 'B' + static_cast<int>(i / 2) && own[i + 1] <= 'I' + static_cast<int>(i / 2)) << own;
  }
}

TEST(DeviceIdentifier, PerMakerStableAndTheKeyIsNeverLogged) {
  TTempDir dir;
  PutFile(dir / "a", kIdA);
  PutFile(dir / "b", kIdB);
  const str idA(str((dir / "a").c_str()));
  const str key("k3Y0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX");
  // Opened before the first call, so the key checks at the end cover successful calls as well as
  // the failing one.
  TDbgCapture log;
  const str id = jxGetDeviceIdentifier("com.example", key, idA);
  // The false argument leaves the version and variant digits unchecked: this identifier is derived
  // from its inputs, not random.
  EXPECT_TRUE(IsUuidText(id.get_utf8(), false)) << id.get_utf8();
  EXPECT_EQ(jxGetDeviceIdentifier("com.example", key, idA), id);
  EXPECT_NE(jxGetDeviceIdentifier("com.other", key, idA), id);
  EXPECT_NE(jxGetDeviceIdentifier("com.example", "another key", idA), id);
  EXPECT_NE(jxGetDeviceIdentifier("com.example", key, str((dir / "b").c_str())), id);
  // Domain and key are not simply run together.
  EXPECT_NE(jxGetDeviceIdentifier("com.exampl", str("e") + key, idA), id);

  const str none = jxGetDeviceIdentifier("com.example", key, str((dir / "missing").c_str()));
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(log.Contains("com.example"));
  EXPECT_FALSE(log.Contains(key.get_utf8()));
  // The first seven characters of the key, which would also expose a shortened key in a message.
  EXPECT_FALSE(log.Contains("k3Y0123"));
}
