/*
 * Turns a push that launched the game into one metrics block; other pushes and both registration
 * results are ignored.
 */
#include "app/addons/bellwynpushwooshdelegate.h"

#include "core/game_state.h"

using CV52::str;

void TBellwynPushWooshDelegate::DoOnPushAccepted(bool startedApplication, const char* first, const char* alert,
                                                 const char* sound) {
  if (!startedApplication) return;
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  if (!state) return;
  const str block("Launched via Push Notification");
  state->SetState(str("begin-status"), block);
  // A null text is still sent, as an empty value, so the three texts keep their places in the
  // block.
  for (const char* value : {first, alert, sound}) state->SetState(str("add-value"), str(value ? value : ""));
  state->SetState(str("end-status"), block);
}

void TBellwynPushWooshDelegate::DoOnDidRegisterForNotifications(const char*) {}

void TBellwynPushWooshDelegate::DoOnDidFailRegisterForNotifications(const char*) {}
