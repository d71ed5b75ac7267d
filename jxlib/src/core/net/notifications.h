// Thin layers between the game and the notification and social services:
// local notifications with the application badge, the push-notification
// wrapper with its delegate, and the social-network hooks of the
// application delegate.
//
// The push and social clients contact no service (host/notify.h,
// TFacebookRecorder below).
//
// Main thread only.
//
// Configuration read: "device.secureUDID".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/str.h"
#include "host/notify.h"

namespace CV52 {

class TLocalNotifications {
 public:
  // Comes due `seconds` from now with `text` as its alert, the default
  // sound, the badge count plus 1 (the new badge count) and `data` as its
  // user data. When it comes due while the game runs, the game receives
  // event 18 and can read the data while it handles the event.
  static void ScheduleNotification(const str& text, unsigned seconds, const std::map<str, str>& data);
  static void CancelAllNotifications();
  // Empties `out`, then copies the user data of the notification being
  // delivered, when one is: by the host's scheduler, or by the application
  // shell's delegate (one handed to it directly, or one it held back until
  // the platform existed).
  static void GetCurrentLaunchNotificationUserData(std::map<str, str>& out);
  // The application's badge and the badge count both become 0.
  static void ClearApplicationIconBadgeNumber();
  // The badge number of the last notification scheduled; 0 after clearing
  // and at the start of each run.
  static int32_t GetBadgeCount() { return mBadgeCount; }

 private:
  static int32_t mBadgeCount;
};

// What the game implements to hear from push notifications.
class TPushWooshDelegate {
 public:
  virtual ~TPushWooshDelegate() = default;
  // Never called by the wrapper.
  virtual void DoOnPushReceived(const char* /*text*/) {}
  virtual void DoOnPushAccepted(bool onStart, const char* text, const char* alert, const char* sound) = 0;
  virtual void DoOnDidRegisterForNotifications(const char* token) = 0;
  virtual void DoOnDidFailRegisterForNotifications(const char* error) = 0;
};

// The push client's delegate: it forwards to the wrapper, and sends the
// tags again on every activation of the application.
class JXPushWooshListener : public THostPushClientDelegate {
 public:
  JXPushWooshListener();
  ~JXPushWooshListener() override;
  JXPushWooshListener(const JXPushWooshListener&) = delete;
  JXPushWooshListener& operator=(const JXPushWooshListener&) = delete;

  // The payload is the notification's JSON text; its "aps" object carries
  // "alert" and "sound" (either missing or not text reads as empty).
  void OnPushAccepted(const str& payload, bool onStart) override;
  void OnDidRegisterForRemoteNotifications(const str& token) override;
  void OnDidFailToRegisterForRemoteNotifications(const str& error) override;
  void DidBecomeActive();

 private:
  TAppActivationNotices::TObserverId mObserver = 0;
};

class TPushWoosh {
 public:
  // Once: makes the wrapper and its listener, starts the push client with
  // the application code and name and sends the tags. Later calls do
  // nothing. The wrapper lives until the process ends.
  static void Create(const char* appCode, const char* appName);
  static TPushWoosh* GetInstance() { return mInstance; }
  // Not owned; null removes it. Nothing before Create.
  static void SetDelegate(TPushWooshDelegate* delegate);
  // Sends the client the bundle identifier's timestamp tag, "timestamp" and
  // "ios_udid" (the device identifier of the early set-up).
  static void SetDefaultTags();

  // From the listener; forwarded to the delegate when one is set, else
  // dropped.
  void OnPushAccepted(bool onStart, const char* text, const char* alert, const char* sound);
  void OnDidRegisterForNotifications(const char* token);
  void OnDidFailRegisterForNotifications(const char* error);

  virtual ~TPushWoosh() = default;

 private:
  TPushWoosh() = default;

  TPushWooshDelegate* mDelegate = nullptr;
  static TPushWoosh* mInstance;
  static JXPushWooshListener* mListener;
};

}  // namespace CV52

namespace CVFacebookAPI {

// The social-network client as the application's hooks use it.
class TFacebook {
 public:
  virtual ~TFacebook() = default;
  virtual void ShutDown() = 0;
  // The active session handles the application's activation.
  virtual void HandleDidBecomeActive() = 0;
  // The active session handles the URL; answers whether it did.
  virtual bool HandleOpenURL(const CV52::str& url, const CV52::str& sourceApplication) = 0;
  // Publishes the install under the client's default application id.
  virtual void PublishInstall() = 0;
};

// A social-network client that contacts nobody: it records what it is asked
// into a record its maker may keep, and answers URLs as told.
class TFacebookRecorder : public TFacebook {
 public:
  struct TRecord {
    int mShutDowns = 0;
    int mActivations = 0;
    std::vector<CV52::str> mUrls;
    bool mHandlesUrls = false;  // the answer to HandleOpenURL
    int mPublishedInstalls = 0;
  };
  explicit TFacebookRecorder(std::shared_ptr<TRecord> record) : mRecord(std::move(record)) {}
  void ShutDown() override { ++mRecord->mShutDowns; }
  void HandleDidBecomeActive() override { ++mRecord->mActivations; }
  bool HandleOpenURL(const CV52::str& url, const CV52::str&) override {
    mRecord->mUrls.push_back(url);
    return mRecord->mHandlesUrls;
  }
  void PublishInstall() override { ++mRecord->mPublishedInstalls; }

 private:
  std::shared_ptr<TRecord> mRecord;
};

class TFacebookIOS {
 public:
  // With a social-network object: shuts it down and forgets it.
  static void HandleApplicationWillTerminate();
  static void HandleApplicationDidBecomeActive();
  // False without a social-network object.
  static bool HandleOpenURL(const CV52::str& url, const CV52::str& sourceApplication);
  // Without a social-network object nothing is published.
  static void PublishInstall();

  // The social-network object, owned; nothing in the engine makes one.
  static void SetFacebook(std::unique_ptr<TFacebook> facebook);
  static TFacebook* GetFacebook();
};

}  // namespace CVFacebookAPI
