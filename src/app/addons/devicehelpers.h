// What the game asks about the device it runs on: whether it is a tablet,
// whether the user lets push notifications show alerts, and how much
// physical memory it has.
//
// Main thread only. Configuration read: "device.model".
#pragma once

#include "base/str.h"

// Whether the device's model ("device.model", from the host's device
// profile) is "iPad" or "iPad Simulator". The device is asked on the first
// call only; every later call in the process gives the same answer
// (TEngineServices::Reset forgets it).
bool DeviceIsIpad();

// Whether the kinds of remote notification the user allowed include alerts
// (bit 2, value 4), as the platform's push client reports them.
bool IsPushNotificationsEnabled();

// The device's physical memory in bytes as a decimal count (all 64 bits of
// it); "unknown" when the platform does not say.
CV52::str GetPhysicalMemoryString();
