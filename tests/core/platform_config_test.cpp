/*
 * Checks the configuration store that TPlatform reads and writes: defaults against present but
 * empty values, case-sensitive keys, text turned into on/off flags, and the cheat mode, which
 * needs both a code and a key. The map is static and outlives a test, so both tests empty it
 * before setting anything.
 */
#include <gtest/gtest.h>

#include "base/debug.h"
#include "core/platform.h"
#include "core/services.h"

using namespace CV52;

TEST(PlatformConfig, SetGetAndFlags) {
  TConfig::mConfigMap.clear();
  EXPECT_EQ(TPlatform::GetConfig("missing", "dflt"), str("dflt"));
  TPlatform::SetConfig("empty", "");
  EXPECT_EQ(TPlatform::GetConfig("empty", "dflt"), str(""));
  TPlatform::SetConfig("Key", "1");
  EXPECT_EQ(TPlatform::GetConfig("key", "none"), str("none"));  // keys are case-sensitive
  struct {
    const char* value;
    bool on;
    bool named;  // a line says it is no whole number
  } flags[] = {{"1", true, false},     {"2", true, false},   {"-1", true, false}, {"0", false, false},
               {"true", false, true},  {"", false, false},   {" 7", true, false}, {"+3 ", true, false},
               {"1st", true, true},    {"on", false, true},  {"-", false, true}};
  TEngineServices::Reset();
  for (const auto& f : flags) {
    TPlatform::SetConfig("flag", f.value);
    TDbgCapture log;
    // Read twice because the complaint may come just once: "1st" is on both times through its
    // leading 1, yet gives one line. Blanks or a sign around the digits, as in " 7" and "+3 ",
    // give none.
    EXPECT_EQ(TPlatform::IsEnabled("flag"), f.on) << f.value;
    EXPECT_EQ(TPlatform::IsEnabled("flag"), f.on) << f.value;
    EXPECT_EQ(log.Count("Settings: \"flag\" = \"" + std::string(f.value) + "\" is no whole number"), f.named ? 1u : 0u)
        << f.value;
  }
  TEngineServices::Reset();
  EXPECT_FALSE(TPlatform::IsEnabled("absent"));
  EXPECT_STREQ(TPlatform::kEncryptionKey, "encryptionkey");
  EXPECT_STREQ(TPlatform::kAllowRetinaAndNonRetina, "dualresolution");
}

TEST(PlatformConfig, CheatModeNeedsCodeAndKey) {
  TConfig::mConfigMap.clear();
  TPlatform::SetConfig("cheatcode", "anything");
  EXPECT_EQ(TPlatform::GetConfig(TPlatform::kCheatMode), str("0"));
  TPlatform::SetConfig(TPlatform::kEncryptionKey, "");
  EXPECT_EQ(TPlatform::GetConfig(TPlatform::kCheatMode), str("0"));
  TPlatform::SetConfig(TPlatform::kEncryptionKey, "abcdefghijkl");
  EXPECT_EQ(TPlatform::GetConfig(TPlatform::kCheatMode), str("0"));  // a wrong code stays off
}
