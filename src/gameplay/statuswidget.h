// The score panel at the top of a level: a background, the flute meter
// filling toward the pass score, the level number, the score and the goal
// text ("goal" until the pass score is reached, then "expertgoal").
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "gameplay/weddingsprite.h"

class TLevelDisplay;
class TScoreBoard;
class TScoreMeter;
class TWeddingText;

class TStatusWidget : public TWeddingSprite {
 public:
  explicit TStatusWidget(int layer = 0);
  ~TStatusWidget() override;

  JX_CLASS_IDENTITY(TStatusWidget, TWeddingSprite)

  // The panel with its five children, no text or picture yet.
  static std::shared_ptr<TStatusWidget> Create(int layer);

  // Only `level`, the number shown, is used.
  void Initialize(int venue, int level, int mode);
  void AddPoints(int points);
  // Redraws nothing.
  void SetScore(int score);
  void SetPassScore(int score);
  void SetExpertScore(int score);
  int32_t GetScore() const { return mScore; }

  int32_t mScore = 0;
  int32_t mPassScore = 0;
  int32_t mExpertScore = 0;
  std::shared_ptr<TScoreMeter> mMeter;
  std::shared_ptr<TWeddingText> mLabel;
  std::shared_ptr<TLevelDisplay> mLevelNumber;
  std::shared_ptr<TScoreBoard> mScoreBoard;
  std::shared_ptr<TWeddingText> mGoalText;

 private:
  void SetGoalText(int goal);
};
