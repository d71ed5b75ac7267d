/*
 * Keeps timed local notifications, a recording push client and a list of activation observers,
 * each reached through a shared static object. A scheduled notification waits in a map beside its
 * run-loop callback; when due it leaves the map, sets the badge and goes to the handler, and a
 * refusal queues another offer until one is taken or no handler is set. The push client only
 * stores what it is told and passes deliveries on to its delegate.
 */
#include "host/notify.h"

#include <algorithm>

#include "base/debug.h"
#include "host/timesource.h"

namespace CV52 {

// ---------------------------------------------------------------------------
// TLocalNotificationScheduler

TLocalNotificationScheduler& TLocalNotificationScheduler::Main() {
  // The run loop is made first, so it outlives the scheduler at exit.
  TRunLoop::Main();
  static TLocalNotificationScheduler sMain;
  return sMain;
}

// The queued callbacks capture this, so both the pending notifications and the repeated offers
// must be withdrawn from the loop before the maps go.
TLocalNotificationScheduler::~TLocalNotificationScheduler() {
  TRunLoop& loop = TRunLoop::Main();
  for (const auto& [id, entry] : mScheduled) loop.Cancel(entry.mPerform);
  for (const auto& [key, retry] : mRetries) loop.Cancel(retry);
}

void TLocalNotificationScheduler::SetHandler(THandler handler) { mHandler = std::move(handler); }

uint64_t TLocalNotificationScheduler::Schedule(const str& alertBody, uint32_t seconds, bool defaultSound,
                                              int32_t badgeNumber, const std::map<str, str>& userInfo) {
  const uint64_t id = mNextId++;
  TEntry& entry = mScheduled[id];
  entry.mNotification.mId = id;
  entry.mNotification.mAlertBody = alertBody;
  entry.mNotification.mDefaultSound = defaultSound;
  entry.mNotification.mBadgeNumber = badgeNumber;
  entry.mNotification.mUserInfo = userInfo;
  // Widened before multiplying: 5,000,000 seconds gives 5,000,000,000 ms, which would wrap in 32
  // bits. Even the largest uint32_t delay, once in nanoseconds, stays below the int64_t limit.
  const int64_t delayMs = static_cast<int64_t>(seconds) * 1000;
  entry.mNotification.mFireNs = jxTimeSource().NowNs() + delayMs * 1000000;
  entry.mPerform = TRunLoop::Main().PerformAfterMs(delayMs, [this, id] { Fire(id); });
  return id;
}

// Reaches only what is still in mScheduled. A notification that came due and was refused lives in
// mRetries and goes on being offered.
void TLocalNotificationScheduler::CancelAll() {
  TRunLoop& loop = TRunLoop::Main();
  for (const auto& [id, entry] : mScheduled) loop.Cancel(entry.mPerform);
  mScheduled.clear();
}

std::vector<THostLocalNotification> TLocalNotificationScheduler::GetScheduled() const {
  std::vector<THostLocalNotification> out;
  out.reserve(mScheduled.size());
  for (const auto& [id, entry] : mScheduled) out.push_back(entry.mNotification);
  // The map yields entries in id order, and the stable sort keeps that order for equal fire times,
  // so ties come out as they were scheduled.
  std::stable_sort(out.begin(), out.end(), [](const THostLocalNotification& a, const THostLocalNotification& b) {
    return a.mFireNs < b.mFireNs;
  });
  return out;
}

void TLocalNotificationScheduler::Fire(uint64_t id) {
  const auto it = mScheduled.find(id);
  if (it == mScheduled.end()) return;
  // Copied because the erase destroys the entry. Erasing before the offer means the handler no
  // longer finds this notification among the scheduled ones, and may schedule or cancel freely.
  const THostLocalNotification notification = it->second.mNotification;
  mScheduled.erase(it);
  // Set once, ahead of the first offer, so the handler already sees the new badge; later offers
  // leave the badge alone.
  mApplicationBadge = notification.mBadgeNumber;
  Offer(notification);
}

void TLocalNotificationScheduler::Offer(const THostLocalNotification& notification) {
  if (!mHandler) {
    jxWriteDbgVerbose("Local notification dropped: nothing takes it.");
    return;
  }
  // A copy: the handler may replace itself or schedule more.
  const THandler handler = mHandler;
  mDelivering = &notification.mUserInfo;
  const bool taken = handler(notification);
  mDelivering = nullptr;
  if (taken) return;
  // Retry keys come from the same counter as notification ids but live in their own map. The
  // callback holds its own copy of the notification, since its scheduled entry is gone.
  const uint64_t key = mNextId++;
  mRetries[key] = TRunLoop::Main().PerformAfterMs(kRetryMs, [this, key, notification] {
    // Removed first, as this callback has now run; another refusal adds a fresh entry under a new
    // key.
    mRetries.erase(key);
    Offer(notification);
  });
}

// ---------------------------------------------------------------------------
// THostPushClient

THostPushClient& THostPushClient::Shared() {
  static THostPushClient sShared;
  return sShared;
}

void THostPushClient::Initialize(const str& appCode, const str& appName) {
  // The application code is a service key: never logged.
  ++mRecord.mInitializations;
  mRecord.mAppCode = appCode;
  mRecord.mAppName = appName;
  jxWriteDbgVerbose("Push client: started (no service is contacted).");
}

void THostPushClient::SendTags(const std::map<str, str>& tags) {
  mRecord.mTags.push_back(tags);
  jxWriteDbgVerbose(str::getFormatted("Push client: %d tags recorded.", static_cast<int>(tags.size())));
}

void THostPushClient::ClearNotificationCenter() { ++mRecord.mCenterClears; }

void THostPushClient::DeliverPushAccepted(const str& payload, bool onStart) {
  if (mDelegate) mDelegate->OnPushAccepted(payload, onStart);
}

void THostPushClient::DeliverRegistered(const str& token) {
  if (mDelegate) mDelegate->OnDidRegisterForRemoteNotifications(token);
}

void THostPushClient::DeliverRegistrationFailed(const str& error) {
  if (mDelegate) mDelegate->OnDidFailToRegisterForRemoteNotifications(error);
}

// ---------------------------------------------------------------------------
// TAppActivationNotices

TAppActivationNotices& TAppActivationNotices::Main() {
  static TAppActivationNotices sMain;
  return sMain;
}

TAppActivationNotices::TObserverId TAppActivationNotices::AddDidBecomeActiveObserver(std::function<void()> observer) {
  const TObserverId id = mNextId++;
  mObservers.emplace(id, std::move(observer));
  return id;
}

void TAppActivationNotices::RemoveObserver(TObserverId id) { mObservers.erase(id); }

void TAppActivationNotices::PostDidBecomeActive() {
  // Ids are collected up front because an observer may change the map during the calls. Ids only
  // grow and the map sorts by them, which gives the order of adding; an observer added during this
  // post waits for the next one.
  std::vector<TObserverId> ids;
  ids.reserve(mObservers.size());
  for (const auto& [id, observer] : mObservers) ids.push_back(id);
  for (TObserverId id : ids) {
    const auto it = mObservers.find(id);
    if (it == mObservers.end()) continue;
    const std::function<void()> observer = it->second;  // it may remove itself
    observer();
  }
}

}  // namespace CV52
