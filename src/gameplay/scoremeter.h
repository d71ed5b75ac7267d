// The champagne flute of the status panel: an animation whose frames 0 to
// 13 show the flute from empty to full, set directly from the points shown
// over the points of a full flute.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "gameplay/weddinganimsprite.h"

class TScoreMeter : public TWeddingAnimSprite {
 public:
  static constexpr int kFullFrame = 13;

  explicit TScoreMeter(int layer = 0);
  ~TScoreMeter() override;

  JX_CLASS_IDENTITY(TScoreMeter, TWeddingAnimSprite)

  static std::shared_ptr<TScoreMeter> Create(int layer);

  // An empty flute whose full mark is `full`.
  void LoadObj(int full);
  // The points are held at 0 from below, as the score is; adding 0 keeps
  // the frame shown.
  void AddMeter(int points);
  void SetFull(int full) { mFull = full; }
  // The frame for `points` of a flute full at `full`.
  static int FrameFor(int points, int full);
  int GetFrame() const { return mFrame; }

  int32_t mPoints = 0;
  int32_t mFull = 0;
  int32_t mUnused = 0;

 private:
  int32_t mFrame = 0;
};
