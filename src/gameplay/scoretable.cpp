#include "gameplay/scoretable.h"

#include <limits>

void TScoreTable::AddScore(int32_t points) {
  const int64_t sum = static_cast<int64_t>(mScore) + points;
  const int64_t top = std::numeric_limits<int32_t>::max();
  SetScore(static_cast<int32_t>(sum > top ? top : sum));
}
