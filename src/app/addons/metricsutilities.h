// The game's status blocks about the device, the profiles and the
// notification setting, recorded through the game state's metrics commands
// ("begin-status", "add-value", "end-status"; core/game_state.h). Without a
// game state nothing is recorded; without the game's settings the blocks
// that read them are not recorded either (one log line).
//
// Main thread only. Configuration read: "device.systemVersion",
// "device.model".
#pragma once

class MetricsUtilities {
 public:
  // "Heartbeat_Device": the system version ("Unknown" when not set), the
  // physical memory, and "ipad" or "iphone".
  static void SendHeartbeatDeviceMetric();
  // "User_Profiles": the number of profiles, as an integer.
  static void SendUserProfileCountMetric();
  // "Notifications_Enabled": "On" or "Off" as the settings' notification
  // state says, twice when `again`.
  static void SendNotificationsEnabledMetric(bool again);
};
