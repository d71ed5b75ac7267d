// The game's listener of the push-notification wrapper (TPushWoosh,
// core/net/notifications.h): a notification that started the application
// is recorded as the status block "Launched via Push Notification" with the
// wrapper's text, the alert and the sound. Registration results are of no
// interest to the game.
//
// Made once at start and kept until the process ends.
//
// Main thread only. Configuration read: none.
#pragma once

#include "core/net/notifications.h"

class TBellwynPushWooshDelegate : public CV52::TPushWooshDelegate {
 public:
  ~TBellwynPushWooshDelegate() override = default;

  // Records the block only when the push started the application and there
  // is a game state to record in; a null text reads as empty.
  void DoOnPushAccepted(bool startedApplication, const char* first, const char* alert, const char* sound) override;
  void DoOnDidRegisterForNotifications(const char* token) override;
  void DoOnDidFailRegisterForNotifications(const char* error) override;
};
