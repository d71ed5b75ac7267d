// What the engine asks about the machine it runs on: the device profile that
// stands in for the handheld's screen and model, the hardware fingerprint and
// the computer identifier built from it, and the per-maker device
// identifier.
//
// The device profile is a 320 by 568-point screen at scale 2, model
// "iPhone", unless the environment says otherwise:
//   JX_DEVICE_WIDTH   screen width in points (1 to kMaxScreenPoints)
//   JX_DEVICE_HEIGHT  screen height in points (1 to kMaxScreenPoints)
//   JX_DEVICE_SCALE   pixels per point (above 0, at most kMaxScreenScale)
//   JX_DEVICE_MODEL   model text ("iPad" makes the engine treat the device
//                     as a tablet)
// An unusable value is logged (once, however often the same settings are
// read) and the default kept. The screen is reported in portrait, the short
// side as the width, whichever way round the two sizes were given. The
// system name and version are the kernel's (uname), the hardware model text
// is the kernel's machine name and the device name is the host name. The
// physical memory is the kernel's count of usable memory.
#pragma once

#include <cstdint>

#include "base/str.h"

namespace CV52 {

struct TDeviceProfile {
  static constexpr uint32_t kDefaultWidthPoints = 320;
  static constexpr uint32_t kDefaultHeightPoints = 568;
  static constexpr float kDefaultScale = 2.0f;
  static constexpr uint32_t kMaxScreenPoints = 8192;
  static constexpr float kMaxScreenScale = 4.0f;

  uint32_t mScreenWidthPoints = kDefaultWidthPoints;
  uint32_t mScreenHeightPoints = kDefaultHeightPoints;
  float mScreenScale = kDefaultScale;
  str mModel = "iPhone";
  // The hardware model text ("hw.machine" on the handheld), e.g. "x86_64".
  str mMachine;
  str mSystemName;
  str mSystemVersion;
  str mName;
};

// The profile of this machine, read from the environment on every call.
TDeviceProfile jxGetDeviceProfile();

// The machine's physical memory in bytes, in 64 bits (a 32-bit count wraps
// above 4 GiB). False, with one log line, when the system does not say.
bool jxGetPhysicalMemoryBytes(uint64_t* bytes);

inline constexpr const char* kMachineIdPath = "/etc/machine-id";

// The 16 bytes of a machine identity file (32 hex digits and an optional
// newline). False, with a log line naming the file, when it is missing or
// holds anything else.
bool jxReadMachineId(const str& path, uint8_t id[16]);

// The 8-byte hardware fingerprint: a keyed hash of the machine identity in
// `path`, so the identity itself (which the system asks programs to keep to
// themselves) never reaches a log or a report. Byte i is bits 8i to 8i+7 of
// `fingerprint`. Without a usable identity every byte is 0 and the answer is
// false; true when the bytes come from the machine.
bool jxGetHardwareFingerprintFrom(const str& path, int64_t& fingerprint);
// The same for this machine (kMachineIdPath).
bool GetHardwareFingerprint(int64_t& fingerprint);

// The 16-character computer identifier made from a fingerprint.
str jxComputerIdFromFingerprint(int64_t fingerprint);
// The computer identifier of this machine (from GetHardwareFingerprint,
// zeros where it has no bytes).
str jxGetComputerId();

// The device identifier for a maker: stable for this machine, `domain` (the
// maker's reverse-domain name) and `key` (the maker's secret per-domain key),
// and unrelated between different domains or keys; in the UUID text form. The
// key is never logged. The empty text, with a log line, when the machine has
// no usable identity.
str jxGetDeviceIdentifier(const str& domain, const str& key, const str& machineIdPath = kMachineIdPath);

}  // namespace CV52
