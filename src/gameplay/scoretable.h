// The head table's score keeping: the score, the goal and the expert goal
// that the level's loop and cheats read and write. The table's sprites, the
// couple and their happiness join this class when the head table is built;
// until then the level keeps this one for its transitions.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>

class TScoreTable {
 public:
  int32_t GetScore() const { return mScore; }
  // The score never goes below 0.
  void SetScore(int32_t score) { mScore = score < 0 ? 0 : score; }
  void AddScore(int32_t points);

  int32_t mGoalScore = 0;
  int32_t mExpertScore = 0;
  // The bride is upset (the couple's panic); an arcade level is lost when
  // she stays so for long enough.
  bool mBridePanic = false;

 private:
  int32_t mScore = 0;
};
