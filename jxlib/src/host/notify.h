// Notifications on the desktop.
//
// - Local notifications are kept in this process and come due on the main
//   run loop (host/runloop.h), timed on the engine's time source; a due one
//   is handed to the application, and its badge number becomes the
//   application's badge (kept here for the window back end to show). They
//   do not outlive the process.
// - The push-notification client contacts no service: it records what it
//   is asked and delivers the callbacks it is told to deliver. The kinds of
//   remote notification the user allowed are none until someone says
//   otherwise (no service can deliver any here).
// - The application's did-become-active notice, which the application shell
//   posts on each activation, for objects that follow it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "base/str.h"
#include "host/runloop.h"

namespace CV52 {

struct THostLocalNotification {
  uint64_t mId = 0;
  str mAlertBody;
  bool mDefaultSound = false;  // the desktop's default notification sound
  int32_t mBadgeNumber = 0;
  std::map<str, str> mUserInfo;
  int64_t mFireNs = 0;  // on the engine's time source
};

class TLocalNotificationScheduler {
 public:
  // A notification the application could not take yet is offered again
  // after this long.
  static constexpr int64_t kRetryMs = 150;

  static TLocalNotificationScheduler& Main();
  TLocalNotificationScheduler() = default;
  ~TLocalNotificationScheduler();
  TLocalNotificationScheduler(const TLocalNotificationScheduler&) = delete;
  TLocalNotificationScheduler& operator=(const TLocalNotificationScheduler&) = delete;

  // Takes a due notification; answers false when the application cannot
  // take it yet. Without a handler a due notification is dropped (one log
  // line).
  using THandler = std::function<bool(const THostLocalNotification& notification)>;
  void SetHandler(THandler handler);
  bool HasHandler() const { return static_cast<bool>(mHandler); }

  // Comes due `seconds` from now; answers its id.
  uint64_t Schedule(const str& alertBody, uint32_t seconds, bool defaultSound, int32_t badgeNumber,
                    const std::map<str, str>& userInfo);
  // Every notification not yet due.
  void CancelAll();
  // Those not yet due, earliest first.
  std::vector<THostLocalNotification> GetScheduled() const;

  int32_t GetApplicationBadge() const { return mApplicationBadge; }
  void SetApplicationBadge(int32_t badge) { mApplicationBadge = badge; }

  // The user data of the notification being handed over, only while the
  // handler runs; null at any other time.
  const std::map<str, str>* GetDeliveringUserInfo() const { return mDelivering; }

 private:
  void Fire(uint64_t id);
  void Offer(const THostLocalNotification& notification);

  struct TEntry {
    THostLocalNotification mNotification;
    TRunLoop::TPerformId mPerform = 0;
  };
  std::map<uint64_t, TEntry> mScheduled;
  std::map<uint64_t, TRunLoop::TPerformId> mRetries;  // offers to make again
  uint64_t mNextId = 1;
  THandler mHandler;
  int32_t mApplicationBadge = 0;
  const std::map<str, str>* mDelivering = nullptr;
};

// What the push-notification client calls back.
class THostPushClientDelegate {
 public:
  virtual ~THostPushClientDelegate() = default;
  // A notification the user opened; the payload is its JSON text.
  virtual void OnPushAccepted(const str& payload, bool onStart) = 0;
  virtual void OnDidRegisterForRemoteNotifications(const str& token) = 0;
  virtual void OnDidFailToRegisterForRemoteNotifications(const str& error) = 0;
};

class THostPushClient {
 public:
  // What the client was asked.
  struct TRecord {
    int mInitializations = 0;
    str mAppCode;
    str mAppName;
    std::vector<std::map<str, str>> mTags;  // each set of tags sent, in order
    int mCenterClears = 0;
  };

  // The kinds of remote notification, as bits of the enabled types.
  static constexpr uint32_t kTypeBadge = 1;
  static constexpr uint32_t kTypeSound = 2;
  static constexpr uint32_t kTypeAlert = 4;

  static THostPushClient& Shared();

  // The kinds of remote notification the user allowed (kType... bits); none
  // at the start of the process.
  uint32_t GetEnabledRemoteNotificationTypes() const { return mEnabledTypes; }
  void SetEnabledRemoteNotificationTypes(uint32_t types) { mEnabledTypes = types; }

  void Initialize(const str& appCode, const str& appName);
  // Not owned; null removes it.
  void SetDelegate(THostPushClientDelegate* delegate) { mDelegate = delegate; }
  THostPushClientDelegate* GetDelegate() const { return mDelegate; }
  void SendTags(const std::map<str, str>& tags);
  void ClearNotificationCenter();

  const TRecord& GetRecord() const { return mRecord; }
  void ResetRecord() { mRecord = TRecord(); }

  // The callbacks, as the service would deliver them; nothing without a
  // delegate.
  void DeliverPushAccepted(const str& payload, bool onStart);
  void DeliverRegistered(const str& token);
  void DeliverRegistrationFailed(const str& error);

 private:
  THostPushClientDelegate* mDelegate = nullptr;
  TRecord mRecord;
  uint32_t mEnabledTypes = 0;
};

// The application's did-become-active notice.
class TAppActivationNotices {
 public:
  using TObserverId = uint64_t;

  static TAppActivationNotices& Main();

  TObserverId AddDidBecomeActiveObserver(std::function<void()> observer);
  void RemoveObserver(TObserverId id);
  // Calls every observer, in the order added. An observer may add or remove
  // observers; one removed meanwhile is not called.
  void PostDidBecomeActive();
  size_t ObserverCount() const { return mObservers.size(); }

 private:
  std::map<TObserverId, std::function<void()>> mObservers;
  TObserverId mNextId = 1;
};

}  // namespace CV52
