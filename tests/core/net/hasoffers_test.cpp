// The install-attribution calls over the host's recording client: when the
// service counts as configured, what the client is told at start and at
// launch, and that an error it reports is logged without the key.
#include "core/net/hasoffers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "base/debug.h"
#include "core/services.h"
#include "host/servicerecorders.h"

using namespace CV52;

namespace {

// Services and the install tracker are reached through static calls and keep their state for the
// whole process. Resetting them on both sides of a test keeps it independent of what ran before
// and leaves nothing for the next one.
class HasOffers : public testing::Test {
 protected:
  void SetUp() override {
    TEngineServices::Reset();
    THostInstallTracker::Reset();
  }
  void TearDown() override {
    TEngineServices::Reset();
    THostInstallTracker::Reset();
  }
  // The strings are converted so that the expectations can compare them with plain literals, in
  // the order the client received them.
  static std::vector<std::string> Measurements() {
    std::vector<std::string> out;
    for (const str& m : THostInstallTracker::Record().measurements) out.emplace_back(m.get_utf8());
    return out;
  }
};

}  // namespace

TEST_F(HasOffers, EnabledByAnIdentifierOrAKey) {
  const struct {
    const char* id;
    const char* key;
    bool enabled;
  } kCases[] = {
      {"4711", "", true},
      {"", "K3y", true},
      {"4711", "K3y", true},
      {"", "", false},
  };
  for (const auto& c : kCases) {
    // Without this, a key set by one row would still be there for the next and make the last row
    // count as enabled.
    TConfig::Clear();
    // A blank column is left unset, so the getters below also show that a missing setting reads as
    // an empty string.
    if (*c.id) TConfig::Set(str(TConfig::kHasOffersAdvertiserID), str(c.id));
    if (*c.key) TConfig::Set(str(TConfig::kHasOffersAdvertiserKey), str(c.key));
    EXPECT_EQ(THasOffers::IsEnabled(), c.enabled) << "id \"" << c.id << "\", key \"" << c.key << "\"";
    EXPECT_EQ(THasOffers::GetAdvertiserID(), str(c.id));
    EXPECT_EQ(THasOffers::GetAdvertiserKey(), str(c.key));
  }
}

TEST_F(HasOffers, StartWithAKeyOnlyAndAnErrorLoggedWithoutIt) {
  TConfig::Set(str(TConfig::kHasOffersAdvertiserKey), str("K3yS3cr3tValue"));
  // The capture covers both the start and the reported error, so the final check on the key
  // applies to the log lines of either step.
  TDbgCapture log;
  THasOffers::StartTracker(THasOffers::GetAdvertiserID(), THasOffers::GetAdvertiserKey());
  const THostInstallTracker::TRecord& record = THostInstallTracker::Record();
  EXPECT_TRUE(record.started);
  EXPECT_EQ(record.advertiserId, str()) << "started with an empty identifier";
  // The record keeps only a flag for the key, not its value.
  EXPECT_TRUE(record.keyGiven);

  THostInstallTracker::Shared().ReportError(str("the server said no"));
  EXPECT_TRUE(log.Contains("THasOffers encountered error: the server said no"));
  EXPECT_FALSE(log.Contains("K3yS3cr3tValue")) << "the key is never logged";
}

TEST_F(HasOffers, LaunchesAndEvents) {
  THasOffers::StartTracker(str("4711"), str("key"));
  THasOffers::TrackEventByID(str(""));
  EXPECT_TRUE(Measurements().empty()) << "an empty event identifier sends nothing";
  // A first launch: the install event, then the install.
  THasOffers::TrackEventByID(str("123456789"));
  // The event recorded just before must stay ahead of the install, so the whole list is compared
  // in order.
  THasOffers::TrackLaunchAsInstall(true);
  EXPECT_EQ(Measurements(), (std::vector<std::string>{"event 123456789", "install"}));
  // A later launch: an update.
  THostInstallTracker::Reset();
  // The reset has emptied the record, which leaves the update as its only entry.
  THasOffers::TrackLaunchAsInstall(false);
  EXPECT_EQ(Measurements(), std::vector<std::string>{"update"});
}

TEST_F(HasOffers, DebugOutputSwitchesBothTogether) {
  // One switch drives two client flags, and each is checked in both directions so that neither can
  // stay on after debugging ends.
  THasOffers::EnableDebugOutput(true);
  EXPECT_TRUE(THostInstallTracker::Record().debugResponses);
  EXPECT_TRUE(THostInstallTracker::Record().allowDuplicateRequests);
  THasOffers::EnableDebugOutput(false);
  EXPECT_FALSE(THostInstallTracker::Record().debugResponses);
  EXPECT_FALSE(THostInstallTracker::Record().allowDuplicateRequests);
}
