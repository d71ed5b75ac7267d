// The game's status blocks about the device, the profiles and the
// notification setting, and the push delegate's launch block, read back from
// the metrics file.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "addons_fixture.h"
#include "app/addons/bellwynpushwooshdelegate.h"
#include "app/addons/metricsutilities.h"
#include "core/config.h"
#include "core/net/notifications.h"
#include "host/notify.h"

namespace addonstest {
namespace {

class StatusBlocks : public AddonsTest {
 protected:
  void SetUp() override {
    AddonsTest::SetUp();
    if (HasFatalFailure()) return;
    mServices->physicalMemory = [this](uint64_t* bytes) {
      *bytes = mMemory;
      return mMemory != 0;
    };
    for (const char* key : kChanged) mSaved[str(key)] = TConfig::Get(str(key), str("<unset>"));
  }
  void TearDown() override {
    AddonsTest::TearDown();
    for (const auto& [key, value] : mSaved) {
      if (value == "<unset>") TConfig::mConfigMap.erase(key);
      else TConfig::Set(key, value);
    }
  }
  static constexpr const char* kChanged[] = {TConfig::kDeviceModel, TConfig::kDeviceSystemVersion};
  uint64_t mMemory = 8589934592ull;  // 8 GiB
  std::map<str, str> mSaved;  // the device facts the tests change, as they were
};

}  // namespace

// The system version (or "Unknown"), the memory (or "unknown") and the kind
// of device, which is asked once per process: the tablet model set later
// does not change it.
TEST_F(StatusBlocks, HeartbeatDevice) {
  TConfig::Set(str(TConfig::kDeviceSystemVersion), str("6.1.0-17-amd64"));
  TConfig::Set(str(TConfig::kDeviceModel), str("iPhone"));
  MetricsUtilities::SendHeartbeatDeviceMetric();
  TConfig::mConfigMap.erase(str(TConfig::kDeviceSystemVersion));
  TConfig::Set(str(TConfig::kDeviceModel), str("iPad"));
  mMemory = 0;
  MetricsUtilities::SendHeartbeatDeviceMetric();
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{
                          {"Heartbeat_Device", {"6.1.0-17-amd64", "8589934592", "\"iphone\""}},
                          {"Heartbeat_Device", {"\"Unknown\"", "\"unknown\"", "\"iphone\""}},
                      }));
}

// The first question in a process with a tablet model says "ipad".
TEST_F(StatusBlocks, HeartbeatDeviceOnATablet) {
  TConfig::Set(str(TConfig::kDeviceSystemVersion), str("17.1"));
  TConfig::Set(str(TConfig::kDeviceModel), str("iPad Simulator"));
  MetricsUtilities::SendHeartbeatDeviceMetric();
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{{"Heartbeat_Device", {"17.1", "8589934592", "\"ipad\""}}}));
}

TEST_F(StatusBlocks, UserProfilesCountsTheProfiles) {
  TSettings& settings = *TSettings::GetInstance();
  MetricsUtilities::SendUserProfileCountMetric();
  settings.CreateNewUser(str("Ann"));
  settings.CreateNewUser(str("Bob"));
  MetricsUtilities::SendUserProfileCountMetric();
  settings.DeleteUser(0);
  MetricsUtilities::SendUserProfileCountMetric();
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{
                          {"User_Profiles", {"0"}},
                          {"User_Profiles", {"2"}},
                          {"User_Profiles", {"1"}},
                      }));
}

// The setting's state once, or twice when asked again.
TEST_F(StatusBlocks, NotificationsEnabledOnceOrTwice) {
  TSettings& settings = *TSettings::GetInstance();
  settings.SetNotificationsState(false);
  MetricsUtilities::SendNotificationsEnabledMetric(false);
  MetricsUtilities::SendNotificationsEnabledMetric(true);
  settings.SetNotificationsState(true);
  MetricsUtilities::SendNotificationsEnabledMetric(false);
  MetricsUtilities::SendNotificationsEnabledMetric(true);
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{
                          {"Notifications_Enabled", {"\"Off\""}},
                          {"Notifications_Enabled", {"\"Off\"", "\"Off\""}},
                          {"Notifications_Enabled", {"\"On\""}},
                          {"Notifications_Enabled", {"\"On\"", "\"On\""}},
                      }));
}

// Without the game's settings the blocks that read them are left out, with
// a line naming each; the device block needs none.
TEST_F(StatusBlocks, WithoutSettingsOnlyTheDeviceBlock) {
  TSettings::DeleteSettings();
  TConfig::Set(str(TConfig::kDeviceSystemVersion), str("17.1"));
  TConfig::Set(str(TConfig::kDeviceModel), str("iPhone"));
  TDbgCapture log;
  MetricsUtilities::SendUserProfileCountMetric();
  MetricsUtilities::SendNotificationsEnabledMetric(true);
  MetricsUtilities::SendHeartbeatDeviceMetric();
  EXPECT_EQ(log.Count("User_Profiles is not recorded"), 1u);
  EXPECT_EQ(log.Count("Notifications_Enabled is not recorded"), 1u);
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{{"Heartbeat_Device", {"17.1", "8589934592", "\"iphone\""}}}));
}

// The launch block only for a push that started the application; a null
// text reads as empty.
TEST_F(StatusBlocks, PushDelegateRecordsOnlyALaunchByPush) {
  TBellwynPushWooshDelegate delegate;
  delegate.DoOnPushAccepted(false, "", "Your guests are waiting", "bell.caf");
  delegate.DoOnPushAccepted(true, "", "Your guests are waiting", "bell.caf");
  delegate.DoOnPushAccepted(true, nullptr, "Come back", nullptr);
  delegate.DoOnDidRegisterForNotifications("token");
  delegate.DoOnDidFailRegisterForNotifications("no network");
  delegate.DoOnPushReceived("ignored");
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{
                          {"Launched via Push Notification", {"\"\"", "\"Your guests are waiting\"", "\"bell.caf\""}},
                          {"Launched via Push Notification", {"\"\"", "\"Come back\"", "\"\""}},
                      }));
}

// As the push wrapper hands an opened notification on: its empty text, the
// payload's alert and its sound (empty when absent).
TEST_F(StatusBlocks, PushDelegateThroughTheWrapper) {
  TPushWoosh::Create("ABCDE-01234", "Test Game");
  ASSERT_NE(TPushWoosh::GetInstance(), nullptr);
  TBellwynPushWooshDelegate delegate;
  TPushWoosh::SetDelegate(&delegate);
  THostPushClient& client = THostPushClient::Shared();
  client.DeliverPushAccepted(str(R"({"aps":{"alert":"Table for two","sound":"chime.caf"}})"), true);
  client.DeliverPushAccepted(str(R"({"aps":{"alert":"Not a launch"}})"), false);
  client.DeliverPushAccepted(str(R"({"aps":{"alert":"No sound"}})"), true);
  TPushWoosh::SetDelegate(nullptr);
  EXPECT_EQ(Blocks(), (std::vector<SBlock>{
                          {"Launched via Push Notification", {"\"\"", "\"Table for two\"", "\"chime.caf\""}},
                          {"Launched via Push Notification", {"\"\"", "\"No sound\"", "\"\""}},
                      }));
}

}  // namespace addonstest
