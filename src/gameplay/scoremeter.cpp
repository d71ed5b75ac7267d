#include "gameplay/scoremeter.h"

#include "compat/cv40/animated_texture40.h"
#include "base/str.h"

TScoreMeter::TScoreMeter(int layer) : TWeddingAnimSprite(layer) {}

TScoreMeter::~TScoreMeter() = default;

std::shared_ptr<TScoreMeter> TScoreMeter::Create(int layer) { return std::make_shared<TScoreMeter>(layer); }

void TScoreMeter::LoadObj(int full) {
  mPoints = 0;
  mFull = full;
  // The animation's name is its file's without ".xml".
  if (std::shared_ptr<CV40::TAnimatedTexture40> flute =
          CV40::TAnimatedTexture40::Get(CV52::str("ui/flute"), CV52::str(), CV52::str()))
    SetTexture(flute);
  mFrame = 0;
  AddMeter(0);
}

int TScoreMeter::FrameFor(int points, int full) {
  // A pass score of 0 is reached from the start.
  if (full == 0) return kFullFrame;
  const float r = static_cast<float>(points) / static_cast<float>(full);
  // The odd twelfths compare in double precision, the quarters in single:
  // 80 of 1000 stays below 0.08.
  const double d = r;
  if (d < 0.08) return 1;
  if (d < 0.16) return 2;
  if (r < 0.25f) return 3;
  if (d < 0.33) return 4;
  if (d < 0.41) return 5;
  if (r < 0.5f) return 6;
  if (d < 0.58) return 7;
  if (d < 0.66) return 8;
  if (r < 0.75f) return 9;
  if (d < 0.83) return 10;
  if (d < 0.91) return 11;
  if (r < 1.0f) return 12;
  return points >= full ? kFullFrame : 0;
}

void TScoreMeter::AddMeter(int points) {
  mPoints += points;
  if (mPoints < 0) mPoints = 0;
  if (points != 0) mFrame = FrameFor(mPoints, mFull);
  SetCurrentFrame(mFrame);
}
