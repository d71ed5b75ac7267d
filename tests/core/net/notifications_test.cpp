// Local notifications on the main run loop with a manual clock, the push
// wrapper over the recording push client, and the social-network hooks.
#include "core/net/notifications.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/debug.h"
#include "core/platform.h"
#include "host/timesource.h"
#include "host/notify.h"
#include "host/runloop.h"
#include "host/timesource.h"
#include "platform_fixture.h"

using namespace CV52;

namespace {

using TData = std::map<str, str>;
using TTextData = std::map<std::string, std::string>;

// Reads the badge numbers fixed at scheduling time, in the order the scheduler lists its pending
// notifications.
std::vector<int32_t> ScheduledBadges() {
  std::vector<int32_t> badges;
  for (const THostLocalNotification& n : TLocalNotificationScheduler::Main().GetScheduled())
    badges.push_back(n.mBadgeNumber);
  return badges;
}

// The scheduler and the badge count outlive a test, so both are cleared on either side. The
// platform comes up before the first clearing and goes down after the last.
class LocalNotifications : public TRunningPlatform {
 protected:
  void SetUp() override {
    TRunningPlatform::SetUp();
    TLocalNotifications::CancelAllNotifications();
    TLocalNotifications::ClearApplicationIconBadgeNumber();
  }
  void TearDown() override {
    TLocalNotifications::CancelAllNotifications();
    TLocalNotifications::ClearApplicationIconBadgeNumber();
    TRunningPlatform::TearDown();
  }
  // As a member, the manual clock exists before SetUp runs and until after TearDown, so time moves
  // only when a test advances it.
  TManualTimeScope mClock{5000};
};

}  // namespace

TEST_F(LocalNotifications, BadgesCountUpUntilCleared) {
  // An hour's delay keeps these pending, as the clock stands still in this test. Each one takes
  // the next badge number at the moment it is scheduled.
  for (int i = 0; i < 3; ++i) TLocalNotifications::ScheduleNotification("Come back", 3600, TData());
  EXPECT_EQ(ScheduledBadges(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(TLocalNotifications::GetBadgeCount(), 3);
  TLocalNotifications::ClearApplicationIconBadgeNumber();
  EXPECT_EQ(TLocalNotifications::GetBadgeCount(), 0);
  EXPECT_EQ(TLocalNotificationScheduler::Main().GetApplicationBadge(), 0);
  TLocalNotifications::ScheduleNotification("Once more", 3600, TData());
  // Clearing restarts the count but leaves pending notifications and their numbers alone, so 1
  // appears twice.
  EXPECT_EQ(ScheduledBadges(), (std::vector<int32_t>{1, 2, 3, 1}));
  EXPECT_EQ(TLocalNotifications::GetBadgeCount(), 1);
}

TEST_F(LocalNotifications, DueNotificationIsEvent18WithItsUserData) {
  TLocalNotifications::ScheduleNotification("Your guests are waiting", 60, {{"level", "3"}, {"kind", "reminder"}});
  const std::vector<THostLocalNotification> scheduled = TLocalNotificationScheduler::Main().GetScheduled();
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].mAlertBody, str("Your guests are waiting"));
  EXPECT_TRUE(scheduled[0].mDefaultSound);

  // The delay is given in seconds and the clock moves in milliseconds: 60 seconds fall due at
  // 60000, so 59999 must deliver nothing and one more millisecond must. Delivery takes a turn of
  // the run loop as well as the passing of time.
  mClock.AdvanceMs(59999);
  TRunLoop::Main().RunUntilIdle();
  EXPECT_TRUE(SeenEvents().empty());
  mClock.AdvanceMs(1);
  TRunLoop::Main().RunUntilIdle();
  ASSERT_EQ(SeenTypes(), std::vector<int>{TEvent::kLocalNotificationEvent});
  EXPECT_EQ(SeenEvents()[0].userData, (TTextData{{"kind", "reminder"}, {"level", "3"}}));
  // Readable only while the event is handled.
  TData after{{"stale", "x"}};
  // The map is passed in with an old entry to show that the call empties it, rather than leaving
  // it untouched, when no delivery is in progress.
  TLocalNotifications::GetCurrentLaunchNotificationUserData(after);
  EXPECT_TRUE(after.empty());
  EXPECT_TRUE(TLocalNotificationScheduler::Main().GetScheduled().empty());
  // It shows its badge number on the application.
  EXPECT_EQ(TLocalNotificationScheduler::Main().GetApplicationBadge(), 1);
}

TEST_F(LocalNotifications, CancelledNotificationsNeverArrive) {
  TLocalNotifications::ScheduleNotification("a", 10, {{"n", "1"}});
  TLocalNotifications::ScheduleNotification("b", 20, {{"n", "2"}});
  TLocalNotifications::CancelAllNotifications();
  EXPECT_TRUE(TLocalNotificationScheduler::Main().GetScheduled().empty());
  // A minute is well past both delays, so a timer that survived the cancellation would fire here.
  mClock.AdvanceMs(60000);
  TRunLoop::Main().RunUntilIdle();
  EXPECT_TRUE(SeenEvents().empty());

  // Two due in one turn arrive in order, each with its own data.
  TLocalNotifications::ScheduleNotification("late", 20, {{"n", "late"}});
  TLocalNotifications::ScheduleNotification("early", 10, {{"n", "early"}});
  // Both are overdue in the same turn. They arrive by due time, 10 before 20 seconds, although the
  // later one was scheduled first.
  mClock.AdvanceMs(30000);
  TRunLoop::Main().RunUntilIdle();
  ASSERT_EQ(SeenEvents().size(), 2u);
  EXPECT_EQ(SeenEvents()[0].userData, (TTextData{{"n", "early"}}));
  EXPECT_EQ(SeenEvents()[1].userData, (TTextData{{"n", "late"}}));
}

TEST(LocalNotificationScheduler, AnOfferNotTakenIsMadeAgainShortlyAfter) {
  TManualTimeScope clock(0);
  // The main run loop is shared with other tests, so leftover work is measured against this
  // starting count and not against zero.
  const size_t pendingBefore = TRunLoop::Main().PendingCount();
  TLocalNotificationScheduler scheduler;
  std::vector<std::string> seen;
  // The handler returns false while this counts 2 and 1, then true at 0, so the third offer is the
  // one accepted.
  int refusals = 2;
  scheduler.SetHandler([&](const THostLocalNotification& n) {
    // The user data can be read only while the handler runs, so it is fetched here and its
    // presence is noted with the text.
    const std::map<str, str>* info = scheduler.GetDeliveringUserInfo();
    seen.push_back(std::string(n.mAlertBody.get_utf8()) + (info && info->count("k") ? " with data" : " without"));
    return refusals-- <= 0;
  });
  scheduler.Schedule("hello", 1, false, 7, {{"k", "v"}});
  clock.AdvanceMs(1000);
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(seen.size(), 1u);
  // The badge is applied on the first offer, even though the handler refused it.
  EXPECT_EQ(scheduler.GetApplicationBadge(), 7);
  // One millisecond short of the retry interval there must be no second offer; the next
  // millisecond brings it.
  clock.AdvanceMs(TLocalNotificationScheduler::kRetryMs - 1);
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(seen.size(), 1u);
  clock.AdvanceMs(1);
  TRunLoop::Main().RunUntilIdle();
  clock.AdvanceMs(TLocalNotificationScheduler::kRetryMs);
  TRunLoop::Main().RunUntilIdle();
  // The third offer was accepted one interval ago. This further wait shows that acceptance ends
  // the retries, so three entries is the final count.
  clock.AdvanceMs(TLocalNotificationScheduler::kRetryMs);
  TRunLoop::Main().RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>(3, "hello with data")));
  EXPECT_EQ(scheduler.GetDeliveringUserInfo(), nullptr);
  // The count is back where it began, so no retry is left queued on the shared loop.
  EXPECT_EQ(TRunLoop::Main().PendingCount(), pendingBefore);

  // Nothing takes it: dropped with a log line.
  scheduler.SetHandler(nullptr);
  TDbgCapture log;
  // With a delay of 0 the notification is due in the next turn, without moving the clock. Having
  // no handler isn't treated as a refusal: it is dropped and no retry is queued.
  scheduler.Schedule("nobody", 0, false, 1, {});
  TRunLoop::Main().RunUntilIdle();
  EXPECT_TRUE(log.Contains("Local notification dropped"));
  EXPECT_EQ(TRunLoop::Main().PendingCount(), pendingBefore);
}

TEST_F(LocalNotifications, LaunchDataIsEmptyOutsideADelivery) {
  TData out{{"left", "over"}};
  TLocalNotifications::GetCurrentLaunchNotificationUserData(out);
  EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------------------
// Push

namespace {

// Flattens each callback into one line, so a single comparison checks the kind of call, its
// arguments and the order. The arguments go straight into strings, so the wrapper has to pass
// empty text, not null, for whatever a payload lacks.
class TPushRecorder : public TPushWooshDelegate {
 public:
  void DoOnPushAccepted(bool onStart, const char* text, const char* alert, const char* sound) override {
    mCalls.push_back(std::string("accepted ") + (onStart ? "1" : "0") + " [" + text + "] [" + alert + "] [" + sound +
                     "]");
  }
  void DoOnDidRegisterForNotifications(const char* token) override {
    mCalls.push_back(std::string("registered ") + token);
  }
  void DoOnDidFailRegisterForNotifications(const char* error) override {
    mCalls.push_back(std::string("failed ") + error);
  }
  std::vector<std::string> mCalls;
};

using PushWoosh = TRunningPlatform;

}  // namespace

// One test: the wrapper is made once per process and never destroyed.
TEST_F(PushWoosh, WrapperStartsOnceSendsTagsAndForwardsToItsDelegate) {
  // The checks below count from the first Create in the process, which can't be repeated once the
  // wrapper exists.
  if (TPushWoosh::GetInstance()) GTEST_SKIP() << "the wrapper was made by an earlier repeat in this process";
  THostPushClient& client = THostPushClient::Shared();
  client.ResetRecord();
  TPushRecorder delegate;
  TPushWoosh::SetDelegate(&delegate);  // nothing to set it on yet

  // The identifier must be in place before Create, because the tags are sent from within that
  // call.
  TPlatform::SetConfig(TPlatform::kDeviceSecureUDID, "UDID-1234");
  // The two readings bracket the call. All three times are whole seconds, so the stamp may equal
  // either bound.
  const long long before = static_cast<long long>(jxGetWallSeconds());
  TPushWoosh::Create("APPCODE-1", "Wedding");
  const long long after = static_cast<long long>(jxGetWallSeconds());
  ASSERT_NE(TPushWoosh::GetInstance(), nullptr);
  EXPECT_EQ(client.GetRecord().mInitializations, 1);
  EXPECT_EQ(client.GetRecord().mAppCode, str("APPCODE-1"));
  EXPECT_EQ(client.GetRecord().mAppName, str("Wedding"));
  ASSERT_EQ(client.GetRecord().mTags.size(), 1u);
  const std::map<str, str>& tags = client.GetRecord().mTags[0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : tags) keys.push_back(k.get_utf8());
  // A std::map iterates in key order, so this list is sorted whatever order the tags were added
  // in.
  EXPECT_EQ(keys, (std::vector<std::string>{"ios_udid", "org_test_net_timestamp", "timestamp"}));
  EXPECT_EQ(tags.at("ios_udid"), str("UDID-1234"));
  // Both timestamp tags carry the same value, so the range check below covers the pair.
  EXPECT_EQ(tags.at("timestamp"), tags.at("org_test_net_timestamp"));
  const long long stamp = std::atoll(tags.at("timestamp").get_utf8());
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);

  // A second Create changes nothing.
  TPushWoosh* first = TPushWoosh::GetInstance();
  TPushWoosh::Create("APPCODE-2", "Other");
  EXPECT_EQ(TPushWoosh::GetInstance(), first);
  EXPECT_EQ(client.GetRecord().mInitializations, 1);
  EXPECT_EQ(client.GetRecord().mAppCode, str("APPCODE-1"));
  EXPECT_EQ(client.GetRecord().mTags.size(), 1u);

  // Before a delegate is set, callbacks are dropped (the notification centre
  // is still cleared).
  client.DeliverPushAccepted(R"({"aps":{"alert":"early"}})", true);
  client.DeliverRegistered("<early>");
  client.DeliverRegistrationFailed("early");
  // The delegate passed before Create wasn't remembered, so it must be set again once the wrapper
  // exists.
  EXPECT_TRUE(delegate.mCalls.empty());
  // Of the three callbacks, only the accepted push clears the notification centre.
  EXPECT_EQ(client.GetRecord().mCenterClears, 1);

  TPushWoosh::SetDelegate(&delegate);
  // Alert and sound are passed on only when they are strings inside an "aps" object. A number, a
  // dictionary, an array at the top or text that doesn't parse still produces the call, with empty
  // fields, so a push is reported whatever its payload.
  const struct {
    const char* payload;
    const char* call;
  } kPayloads[] = {
      {R"({"aps":{"alert":"Hello","sound":"chime.caf"}})", "accepted 1 [] [Hello] [chime.caf]"},
      {R"({"other":1})", "accepted 1 [] [] []"},
      // A dictionary of localisation keys is no text.
      {R"({"aps":{"alert":{"loc-key":"K"},"sound":7}})", "accepted 1 [] [] []"},
      {R"({"aps":"not an object"})", "accepted 1 [] [] []"},
      {R"([1,2])", "accepted 1 [] [] []"},
      {"not json", "accepted 1 [] [] []"},
  };
  for (const auto& p : kPayloads) {
    delegate.mCalls.clear();
    client.DeliverPushAccepted(p.payload, true);
    EXPECT_EQ(delegate.mCalls, std::vector<std::string>{p.call}) << p.payload;
  }
  delegate.mCalls.clear();
  // With onStart false the record reads 0 instead of 1. The token is forwarded as received, with
  // its angle brackets and space.
  client.DeliverPushAccepted(R"({"aps":{"alert":"x"}})", false);
  client.DeliverRegistered("<ab12 cd34>");
  client.DeliverRegistrationFailed("no network");
  EXPECT_EQ(delegate.mCalls, (std::vector<std::string>{"accepted 0 [] [x] []", "registered <ab12 cd34>",
                                                       "failed no network"}));

  // Each activation sends the tags again.
  TAppActivationNotices::Main().PostDidBecomeActive();
  // Create sent the first set of tags, so the activation brings the total to two.
  EXPECT_EQ(client.GetRecord().mTags.size(), 2u);

  // The delegate is a local object and the wrapper outlives this test, so it must be detached
  // before the end of the scope. Otherwise a later callback would use a destroyed object.
  TPushWoosh::SetDelegate(nullptr);
  delegate.mCalls.clear();
  client.DeliverRegistered("<late>");
  EXPECT_TRUE(delegate.mCalls.empty());
}

// ---------------------------------------------------------------------------
// Social hooks

TEST(FacebookHooks, DoNothingWithoutAnObjectAndForwardToOne) {
  using CVFacebookAPI::TFacebookIOS;
  using CVFacebookAPI::TFacebookRecorder;
  // The object is held for the whole process, and the calls without one mean something only if
  // none was set earlier.
  ASSERT_EQ(TFacebookIOS::GetFacebook(), nullptr);
  TFacebookIOS::HandleApplicationDidBecomeActive();
  TFacebookIOS::HandleApplicationWillTerminate();
  EXPECT_FALSE(TFacebookIOS::HandleOpenURL("social123://authorize", "org.example.app"));

  // The record is shared with the recorder because termination destroys the recorder, and the
  // counts still have to be read afterwards.
  auto record = std::make_shared<TFacebookRecorder::TRecord>();
  TFacebookIOS::SetFacebook(std::make_unique<TFacebookRecorder>(record));
  TFacebookIOS::HandleApplicationDidBecomeActive();
  EXPECT_EQ(record->mActivations, 1);
  // The return value is the object's own answer, so it is false until the record is told to
  // accept.
  EXPECT_FALSE(TFacebookIOS::HandleOpenURL("social123://no", ""));
  record->mHandlesUrls = true;
  EXPECT_TRUE(TFacebookIOS::HandleOpenURL("social123://yes", ""));
  // The refused address is recorded as well, since the object is asked each time. The one opened
  // before the object was set is absent.
  EXPECT_EQ(record->mUrls, (std::vector<str>{"social123://no", "social123://yes"}));

  // Shut down and forgotten.
  TFacebookIOS::HandleApplicationWillTerminate();
  EXPECT_EQ(record->mShutDowns, 1);
  EXPECT_EQ(TFacebookIOS::GetFacebook(), nullptr);
  EXPECT_FALSE(TFacebookIOS::HandleOpenURL("social123://yes", ""));
  TFacebookIOS::HandleApplicationDidBecomeActive();
  // Still 1 from before the shutdown: the hook found no object and did nothing.
  EXPECT_EQ(record->mActivations, 1);
}
