#include <gtest/gtest.h>

#include "core/platform.h"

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
  } flags[] = {{"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"true", false}, {"", false}, {" 7", true}};
  for (const auto& f : flags) {
    TPlatform::SetConfig("flag", f.value);
    EXPECT_EQ(TPlatform::IsEnabled("flag"), f.on) << f.value;
  }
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
