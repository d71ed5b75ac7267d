// The offer-wall stand-in: what a connect request leaves in the record, the
// key kept out of it and out of the log, and the log line only when the
// request's options switch the client's logging on.
#include "host/offerwall.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/debug.h"

using namespace CV52;

namespace {

class OfferWall : public testing::Test {
 protected:
  void SetUp() override { THostOfferWall::Reset(); }
  void TearDown() override { THostOfferWall::Reset(); }
};

const std::map<str, str> kLoggingOn = {{str(THostOfferWall::kOptionEnableLogging), str("yes")},
                                       {str(THostOfferWall::kOptionCollectMacAddress), str("0")}};

}  // namespace

TEST_F(OfferWall, RecordsEachRequestAndLogsNeitherIdentifierNorKey) {
  EXPECT_EQ(THostOfferWall::Record().connects, 0);
  EXPECT_FALSE(THostOfferWall::WasGivenKey(str()));
  TDbgCapture log;
  THostOfferWall::RequestConnect(str("app-7f3e9c"), str("key-d41d8cd98f00"), kLoggingOn);
  const THostOfferWall::TRecord& record = THostOfferWall::Record();
  EXPECT_EQ(record.connects, 1);
  EXPECT_EQ(record.applicationId, "app-7f3e9c");
  EXPECT_TRUE(record.keyGiven);
  EXPECT_EQ(record.options, kLoggingOn);
  EXPECT_TRUE(THostOfferWall::WasGivenKey(str("key-d41d8cd98f00")));
  EXPECT_FALSE(THostOfferWall::WasGivenKey(str("key-d41d8cd98f0")));
  EXPECT_FALSE(THostOfferWall::WasGivenKey(str("app-7f3e9c")));
  ASSERT_EQ(log.Count("Offer wall"), 1u);
  EXPECT_FALSE(log.Contains("key-d41d8cd98f00"));
  EXPECT_FALSE(log.Contains("app-7f3e9c"));

  // A second request replaces what the first left; without the logging
  // option nothing is written.
  THostOfferWall::RequestConnect(str("app-2"), str(), {{str(THostOfferWall::kOptionEnableLogging), str("no")}});
  EXPECT_EQ(record.connects, 2);
  EXPECT_EQ(record.applicationId, "app-2");
  EXPECT_FALSE(record.keyGiven);
  EXPECT_FALSE(THostOfferWall::WasGivenKey(str("key-d41d8cd98f00")));
  THostOfferWall::RequestConnect(str("app-3"), str("k"), {});
  EXPECT_EQ(log.Count("Offer wall"), 1u);

  THostOfferWall::Reset();
  EXPECT_EQ(THostOfferWall::Record().connects, 0);
  EXPECT_TRUE(THostOfferWall::Record().applicationId.empty());
  EXPECT_FALSE(THostOfferWall::WasGivenKey(str("k")));
}
