// Where a level's tick goes: nanoseconds accumulated per part of the tick,
// filled by the level only while a benchmark (or another measuring caller)
// has pointed the level at one of these. In the game the pointer stays
// null and each part costs one predictable branch.
//
// The parts follow the play tick's order: the loop's own bookkeeping
// (clock, metrics, focus, the boost arrow, timers), the scripted events,
// the kitchen (the counter's cooking queue and the score table's couple),
// the pop-ups, the characters (walking, path search, visits), the guests,
// the stations (wrapping station), the depth sort, the effects' update and
// the drawing of the level window. A caller that times a tap adds it under
// kInput. Measured with the steady clock; nothing of the game reads it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

struct SLevelProfile {
  enum EPart : int {
    kInput,
    kLoop,
    kEvents,
    kKitchen,
    kPopups,
    kCharacters,
    kGuests,
    kStations,
    kDepthSort,
    kEffects,
    kDraw,
    kParts
  };

  std::array<uint64_t, kParts> mNs{};

  void Clear() { mNs.fill(0); }
  uint64_t Total() const {
    uint64_t sum = 0;
    for (uint64_t ns : mNs) sum += ns;
    return sum;
  }
  static const char* PartName(int part) {
    static constexpr const char* kNames[kParts] = {"input",  "loop",     "events",     "kitchen", "popups", "characters",
                                                   "guests", "stations", "depth_sort", "effects", "draw"};
    return part >= 0 && part < kParts ? kNames[part] : "?";
  }
};

// Adds the time from its construction to its destruction to one part of
// `profile`; does nothing (and reads no clock) when `profile` is null.
class TLevelProfileScope {
 public:
  TLevelProfileScope(SLevelProfile* profile, SLevelProfile::EPart part) : mProfile(profile), mPart(part) {
    if (mProfile) mBegin = std::chrono::steady_clock::now();
  }
  ~TLevelProfileScope() {
    if (mProfile)
      mProfile->mNs[mPart] += static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - mBegin).count());
  }
  TLevelProfileScope(const TLevelProfileScope&) = delete;
  TLevelProfileScope& operator=(const TLevelProfileScope&) = delete;

 private:
  SLevelProfile* mProfile;
  SLevelProfile::EPart mPart;
  std::chrono::steady_clock::time_point mBegin{};
};

// Splits a run of consecutive parts: each Mark adds the time since the
// previous mark (or construction) to the part named and starts the next
// lap. Does nothing (and reads no clock) when `profile` is null.
class TLevelProfileLaps {
 public:
  explicit TLevelProfileLaps(SLevelProfile* profile) : mProfile(profile) {
    if (mProfile) mLast = std::chrono::steady_clock::now();
  }
  void Mark(SLevelProfile::EPart part) {
    if (!mProfile) return;
    const auto now = std::chrono::steady_clock::now();
    mProfile->mNs[part] +=
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - mLast).count());
    mLast = now;
  }
  // Starts the next lap without adding the time since the last mark
  // anywhere (a call in between marked its own parts).
  void Skip() {
    if (mProfile) mLast = std::chrono::steady_clock::now();
  }

 private:
  SLevelProfile* mProfile;
  std::chrono::steady_clock::time_point mLast{};
};
