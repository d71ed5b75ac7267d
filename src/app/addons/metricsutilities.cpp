/*
 * Records three metrics blocks along the same path: StateFor checks for the objects a block needs,
 * then the values go out between a begin and an end command with the same name. The checks come
 * before the first command, so a missing object leaves no block half recorded.
 */
#include "app/addons/metricsutilities.h"

#include "app/addons/devicehelpers.h"
#include "app/settings.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/game_state.h"

using CV52::str;

namespace {

// The settings, and the game state to record in; null (with one line naming
// the block) when either is missing.
CV52::TGameState* StateFor(const char* block, TSettings** settings) {
  CV52::TGameState* state = CV52::TGameState::GetInstance();
  if (!state) return nullptr;
  // A null settings argument means the block reads no settings, so their absence does not stop it.
  if (settings) {
    *settings = TSettings::GetInstance();
    if (!*settings) {
      CV52::jxWriteDbg(str::getFormatted("MetricsUtilities: no game settings; the block %s is not recorded", block));
      return nullptr;
    }
  }
  return state;
}

}  // namespace

void MetricsUtilities::SendHeartbeatDeviceMetric() {
  const char* const block = "Heartbeat_Device";
  CV52::TGameState* state = StateFor(block, nullptr);
  if (!state) return;
  state->SetState(str("begin-status"), str(block));
  state->SetState(str("add-value"), CV52::TConfig::Get(CV52::TConfig::kDeviceSystemVersion, str("Unknown")));
  state->SetState(str("add-value"), GetPhysicalMemoryString());
  // DeviceIsIpad matches two exact model names, so every other model, even an empty one, is
  // recorded as "iphone".
  state->SetState(str("add-value"), str(DeviceIsIpad() ? "ipad" : "iphone"));
  state->SetState(str("end-status"), str(block));
}

void MetricsUtilities::SendUserProfileCountMetric() {
  const char* const block = "User_Profiles";
  TSettings* settings = nullptr;
  CV52::TGameState* state = StateFor(block, &settings);
  // A non-null state also proves that StateFor filled in settings, which is why it is used below
  // without a check of its own.
  if (!state) return;
  state->SetState(str("begin-status"), str(block));
  state->SetState(str("add-value"), settings->GetNumUsers());
  state->SetState(str("end-status"), str(block));
}

void MetricsUtilities::SendNotificationsEnabledMetric(bool again) {
  const char* const block = "Notifications_Enabled";
  TSettings* settings = nullptr;
  CV52::TGameState* state = StateFor(block, &settings);
  if (!state) return;
  // Read once before the block begins, so a repeated value equals the first: "On" twice or "Off"
  // twice.
  const str value(settings->GetNotificationsState() ? "On" : "Off");
  state->SetState(str("begin-status"), str(block));
  state->SetState(str("add-value"), value);
  if (again) state->SetState(str("add-value"), value);
  state->SetState(str("end-status"), str(block));
}
