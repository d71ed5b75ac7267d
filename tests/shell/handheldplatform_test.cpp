// The handheld facade's forwarding (localisation, activity indicator, other
// audio, opening URLs), the allocation figures and the device's model and
// system version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/bootstrapper.h"
#include "core/event.h"
#include "core/gameroutines.h"
#include "core/net/urlconnection.h"
#include "core/platform.h"
#include "core/platformdata.h"
#include "host/audiosession.h"
#include "shell/handheldplatform.h"
#include "shell/uideviceplatform.h"
#include "support/app_sandbox.h"
#include "support/test_platform_services.h"

using namespace CV52;

namespace {

// Holds the type of each event the hook below receives. It is at namespace scope because the hook
// is a lambda that captures nothing, and SetUp clears it because it outlives each test.
std::vector<int> gEvents;

// Builds the sandbox before each test but leaves the services unmade until the test calls Start,
// so a test can also check what the facade does while no platform exists.
class HandheldPlatform : public testing::Test {
 protected:
  void SetUp() override {
    // The localisation test depends on this list: "en" and "de" are the bundle's languages and
    // "pt" must stay out of it.
    const std::string plist =
        "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdentifier</key><string>org.test.handheld</string>"
        "<key>CFBundleLocalizations</key><array><string>en</string><string>de</string></array></dict></plist>";
    mSandbox.emplace("jxhandheld", plist, "<settings/>");
    ASSERT_TRUE(mSandbox->Ok());
    gEvents.clear();
    gGameRoutines.event = [](const TEvent& e) {
      gEvents.push_back(e.type);
      return true;
    };
  }
  void TearDown() override {
    // The flag is static state of the audio session, so a test that stopped half way would
    // otherwise pass it on to the next one.
    TAudioSession::SetOtherAudioPlaying(false);
    mSandbox.reset();
  }
  void Start() {
    jxCVInit();
    mBoot.AssembleServices();
  }

  // Optional so that SetUp can build it with its arguments and TearDown can drop it. TearDown runs
  // before the fixture's members are destroyed, so mBoot outlives the sandbox.
  std::optional<TAppSandbox> mSandbox;
  TBootstrapper mBoot;
};

}  // namespace

TEST_F(HandheldPlatform, PreferredLocalisationIsThePlatformDatas) {
  Start();
  EXPECT_EQ(THandheldPlatform::GetPreferredLocalization(), str("en"));
  // Set after Start on purpose: the answer follows the variable at each call and is not fixed when
  // the services are assembled.
  setenv("LANGUAGE", "de", 1);
  EXPECT_EQ(THandheldPlatform::GetPreferredLocalization(), str("de"));
  setenv("LANGUAGE", "pt", 1);  // not one of the bundle's
  EXPECT_EQ(THandheldPlatform::GetPreferredLocalization(), TPlatformData::GetPreferredLocalization());
  // The comparison above would also hold if both sides were wrong alike, so the fallback is pinned
  // to "en" as well.
  EXPECT_EQ(THandheldPlatform::GetPreferredLocalization(), str("en"));
}

TEST_F(HandheldPlatform, ActivityIndicatorIsTheSharedOne) {
  // Before the platform exists nothing is made.
  THandheldPlatform::StartActivityIndicator(TPlatformData::kIndicatorGray, TPoint(100, 80));
  EXPECT_EQ(ActivityIndicator::Current(), nullptr);
  Start();
  TTestPlatformServices services;
  services.displayFacts = [] { return TDisplayFacts{480, 320, 1.0f, 480}; };
  THandheldPlatform::StartActivityIndicator(TPlatformData::kIndicatorGray, TPoint(100, 80));
  ActivityIndicator* indicator = ActivityIndicator::Current();
  ASSERT_NE(indicator, nullptr);
  EXPECT_TRUE(indicator->IsAnimating());
  // The point is the centre of a 36 by 36 square: 100 - 18 = 82 and 80 - 18 = 62.
  EXPECT_EQ(indicator->GetBounds(), (ActivityIndicator::TBounds{82, 62, 36, 36}));
  THandheldPlatform::StopActivityIndicator();
  EXPECT_FALSE(indicator->IsAnimating());
  // A style this platform does not know still starts it, where it was.
  THandheldPlatform::StartActivityIndicator(static_cast<THandheldPlatform::EActivityIndicatorStyle>(7),
                                            TPoint(-1, -1));
  EXPECT_TRUE(indicator->IsAnimating());
  EXPECT_EQ(indicator->GetBounds(), (ActivityIndicator::TBounds{82, 62, 36, 36}));
}

TEST_F(HandheldPlatform, OtherAudioIsWhatTheSessionWasLastTold) {
  // Start is not called here: the answer comes from the session's flag and needs no services.
  EXPECT_FALSE(THandheldPlatform::IsOtherAudioPlaying());
  TAudioSession::SetOtherAudioPlaying(true);
  EXPECT_EQ(TAudioSession::GetOtherAudioIsPlaying(), 1u);
  EXPECT_TRUE(THandheldPlatform::IsOtherAudioPlaying());
  TAudioSession::SetOtherAudioPlaying(false);
  EXPECT_FALSE(THandheldPlatform::IsOtherAudioPlaying());
}

TEST_F(HandheldPlatform, OpenBrowserExtendedEscapesOnRequestAndReportsTheOutcome) {
  Start();
  TTestPlatformServices services;
  std::vector<std::string> opened;
  // Stands in for the desktop: it notes each URL that gets this far and reports success.
  services.openUrl = [&](const str& url) {
    opened.push_back(url.get_utf8());
    return true;
  };
  THandheldPlatform::OpenBrowserExtended("https://example.invalid/a b", true, false);
  // Escaping leaves an existing %20 as it is, not turning it into %2520, while the two UTF-8 bytes
  // of the accented letter become %C3%A9.
  THandheldPlatform::OpenBrowserExtended("https://example.invalid/a%20b?q=\xC3\xA9", true, false);
  THandheldPlatform::OpenBrowserExtended("https://example.invalid/c", false, false);
  // A file URL is refused before the desktop stub, so it is missing from the opened list and
  // yields a failure event.
  THandheldPlatform::OpenBrowserExtended("file:///etc/passwd", false, false);
  // Following: a URL that cannot be requested fails at once, without
  // reaching the desktop.
  THandheldPlatform::OpenBrowserExtended("not a url", false, true);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid/a%20b", "https://example.invalid/a%20b?q=%C3%A9",
                                              "https://example.invalid/c"}));
  // One event per call, in call order: 17 for the three URLs opened, then 16 for the file URL and
  // for the malformed one.
  EXPECT_EQ(gEvents, (std::vector<int>{17, 17, 17, 16, 16}));
}

TEST(AllocationFigures, AreNotKeptOnThisPlatform) {
  EXPECT_EQ(jxGetTotalAllocated(), 0u);
  EXPECT_EQ(jxGetMaxAllocated(), 0u);
}

TEST(UIDevicePlatform, ModelNamesBluetoothAndSystemVersion) {
  const struct {
    const char* model;
    // A model without an entry of its own keeps its raw text as its name, as "iPad3,4", "x86_64"
    // and the empty string show.
    const char* name;
    // False just for the two first-generation models; an unknown or empty model counts as
    // supporting it.
    bool bluetooth;
  } kModels[] = {
      {"iPhone1,1", "iPhone1G", false}, {"iPhone1,2", "iPhone3G", true}, {"iPhone2,1", "iPhone3GS", true},
      {"iPhone3,1", "iPhone4G", true},  {"iPod1,1", "iPod1G", false},    {"iPod2,1", "iPod2G", true},
      {"iPod3,1", "iPod3G", true},      {"iPod4,1", "iPod4G", true},     {"i386", "Simulator", true},
      {"iPad3,4", "iPad3,4", true},     {"x86_64", "x86_64", true},      {"", "", true},
  };
  for (const auto& m : kModels) {
    const UIDevicePlatform device(m.model, "1.0");
    EXPECT_EQ(device.platform(), str(m.model));
    EXPECT_EQ(device.platformString(), str(m.name)) << m.model;
    EXPECT_EQ(device.supportsBluetoothNetworking(), m.bluetooth) << m.model;
  }
  const struct {
    const char* version;
    // A missing or non-numeric part reads as 0, and text after the minor number is ignored, so
    // "6.1.0-18-amd64" gives 6 and 1. A major number too large for int stops at 2147483647, and
    // the minor after it is still read.
    int major, minor;
  } kVersions[] = {
      {"6.1.3", 6, 1}, {"7", 7, 0},           {"", 0, 0},         {"10.12", 10, 12},
      {"6.1.0-18-amd64", 6, 1}, {".5", 0, 5}, {"x.y", 0, 0},      {"99999999999.1", 2147483647, 1},
  };
  for (const auto& v : kVersions) {
    const UIDevicePlatform device("iPhone3,1", v.version);
    EXPECT_EQ(device.majorSystemVersion(), v.major) << v.version;
    EXPECT_EQ(device.minorSystemVersion(), v.minor) << v.version;
  }
  // This machine: the kernel's model text and release.
  const UIDevicePlatform here;
  EXPECT_FALSE(here.platform().empty());
  // The exact values differ between machines, so the checks ask just for a model text and a major
  // version above the 0 that unreadable text would give.
  EXPECT_GT(here.majorSystemVersion(), 0);
}
