// The device questions: the tablet model asked once per process, the alert
// bit of the push client's enabled types, and the physical memory count.
#include "app/addons/devicehelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/assembly.h"
#include "core/config.h"
#include "core/services.h"
#include "host/notify.h"
#include "support/app_sandbox.h"
#include "support/test_platform_services.h"

using namespace CV52;

namespace {

// A new process's state, with the model and the push client's enabled types
// put back afterwards.
class DeviceHelpers : public testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    mModel = TConfig::Get(str(TConfig::kDeviceModel));
    mTypes = THostPushClient::Shared().GetEnabledRemoteNotificationTypes();
  }
  void TearDown() override {
    TConfig::Set(str(TConfig::kDeviceModel), mModel);
    THostPushClient::Shared().SetEnabledRemoteNotificationTypes(mTypes);
    TEngineServices::Reset();
  }

  str mModel;
  uint32_t mTypes = 0;
};

}  // namespace

TEST_F(DeviceHelpers, OnlyTheTabletModelsAreIpads) {
  const struct {
    const char* model;
    bool ipad;
  } cases[] = {
      {"iPad", true},    {"iPad Simulator", true}, {"iPhone", false}, {"iPhone Simulator", false},
      {"ipad", false},   {"iPad mini", false},     {"iPad ", false},  {"", false},
  };
  for (const auto& c : cases) {
    TEngineServices::Reset();
    TConfig::Set(str(TConfig::kDeviceModel), str(c.model));
    EXPECT_EQ(DeviceIsIpad(), c.ipad) << c.model;
  }
}

// The first answer stands for the process, whatever the model says later;
// a new process asks again.
TEST_F(DeviceHelpers, TheDeviceIsAskedOnce) {
  TConfig::Set(str(TConfig::kDeviceModel), str("iPad"));
  EXPECT_TRUE(DeviceIsIpad());
  TConfig::Set(str(TConfig::kDeviceModel), str("iPhone"));
  EXPECT_TRUE(DeviceIsIpad());
  TEngineServices::Reset();
  EXPECT_FALSE(DeviceIsIpad());
  TConfig::Set(str(TConfig::kDeviceModel), str("iPad Simulator"));
  EXPECT_FALSE(DeviceIsIpad());
}

// The model comes from the host's device profile as the engine starts.
TEST_F(DeviceHelpers, TheModelOfTheHostsDeviceProfile) {
  for (const char* model : {"iPad", "iPhone"}) {
    TAppSandbox sandbox("jx-deviceipad", TAppSandbox::InfoPlist("org.test.deviceipad"), "<settings/>");
    ASSERT_TRUE(sandbox.Ok());
    setenv("JX_DEVICE_MODEL", model, 1);
    jxCVInit();
    EXPECT_EQ(DeviceIsIpad(), std::string(model) == "iPad") << model;
  }
}

// Alerts are bit 2 of the enabled types; badges and sounds alone are not
// enough. The push client allows none until told.
TEST_F(DeviceHelpers, PushNotificationsAreOnWhenAlertsAreAllowed) {
  THostPushClient::Shared().SetEnabledRemoteNotificationTypes(0);
  EXPECT_FALSE(IsPushNotificationsEnabled());
  const struct {
    uint32_t types;
    bool enabled;
  } cases[] = {{1, false}, {2, false}, {3, false}, {4, true}, {5, true}, {7, true}, {8, false}, {0xFFFFFFFB, false}};
  for (const auto& c : cases) {
    THostPushClient::Shared().SetEnabledRemoteNotificationTypes(c.types);
    EXPECT_EQ(IsPushNotificationsEnabled(), c.enabled) << c.types;
  }
}

// The whole count in decimal, also above 4 GiB; "unknown" when the platform
// does not say; the host's own count by default.
TEST_F(DeviceHelpers, PhysicalMemoryInDecimalOrUnknown) {
  {
    TTestPlatformServices services;
    uint64_t memory = 6442450944ull;  // 6 GiB
    bool known = true;
    services.physicalMemory = [&](uint64_t* bytes) {
      if (known) *bytes = memory;
      return known;
    };
    EXPECT_EQ(GetPhysicalMemoryString(), "6442450944");
    memory = 4294967296ull;
    EXPECT_EQ(GetPhysicalMemoryString(), "4294967296");
    memory = 536870912ull;
    EXPECT_EQ(GetPhysicalMemoryString(), "536870912");
    known = false;
    EXPECT_EQ(GetPhysicalMemoryString(), "unknown");
  }
  const std::string machine = GetPhysicalMemoryString().get_utf8();
  ASSERT_FALSE(machine.empty());
  EXPECT_EQ(machine.find_first_not_of("0123456789"), std::string::npos) << machine;
  EXPECT_NE(machine[0], '0');
}
