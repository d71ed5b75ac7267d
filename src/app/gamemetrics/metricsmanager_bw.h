// The level's named-value metrics interface. Every operation does nothing
// and GetIntValue answers 0: the level and the game shell call it with
// their value names, and those calls have no effect. The one instance is a
// game service (the services context's mGameServices), made on first use.
//
// Main thread only. Configuration read: none.
#pragma once

#include "base/str.h"

class TMetricsManager_BW {
 public:
  static TMetricsManager_BW* GetInstance();

  void Init(const CV52::str&) {}
  void LoadPreviousStats() {}
  void Start() {}
  void Shutdown() {}
  void Update() {}
  void SetValue(const CV52::str&, int, bool) {}
  void SetValue(const CV52::str&, float, bool) {}
  void SetVersionNumber(const CV52::str&, const CV52::str&) {}
  void IncrementValue(const CV52::str&, int) {}
  void IncrementValue(const CV52::str&, float) {}
  void SetSessionTime(const CV52::str&) {}
  int GetIntValue(const CV52::str&) { return 0; }
};
