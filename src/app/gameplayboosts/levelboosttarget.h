// What the boost inventory asks of the level's window ("GameWindow") once
// the free boost was awarded: show the new count on its boost button, then
// go on playing. The level's window class implements it; the inventory
// finds the window by name and reaches it through this interface only, so
// the application never includes the gameplay.
//
// Main thread only. Configuration read: none.
#pragma once

class TLevelBoostTarget {
 public:
  virtual ~TLevelBoostTarget() = default;
  virtual void RefreshBoostButton() = 0;
  virtual void Resume() = 0;
};
