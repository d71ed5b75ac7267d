// The values a metrics status block holds: what an "add-state", "add-timer"
// or "add-value" command asked for, read only when the block is written.
//
// Configuration read: none.
#pragma once

#include "base/str.h"

namespace CV52 {

class TGameData;

class TGameStateValue {
 public:
  virtual ~TGameStateValue() = default;
  virtual str GetValue(const TGameData& data) const = 0;
};

// A game-state key: its last value, or "" for a key never set.
class TStatusValue : public TGameStateValue {
 public:
  explicit TStatusValue(const str& key) : mKey(key) {}
  str GetValue(const TGameData& data) const override;

 private:
  str mKey;
};

// A timer: its accumulated time in whole seconds (truncated), the running
// part counted up to now, as a signed decimal; "0" for an unknown timer.
class TElapsedTimeValue : public TGameStateValue {
 public:
  explicit TElapsedTimeValue(const str& timer) : mTimer(timer) {}
  str GetValue(const TGameData& data) const override;

 private:
  str mTimer;
};

// A text, as it was given.
class TConstValue : public TGameStateValue {
 public:
  explicit TConstValue(const str& text) : mText(text) {}
  str GetValue(const TGameData&) const override { return mText; }

 private:
  str mText;
};

}  // namespace CV52
