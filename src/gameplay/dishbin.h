// The dish bin prop, where a server throws away dishes she cannot deliver: a
// picture with a check mark. Taps reach it through the level's own hit test,
// so its OnClicked handles nothing.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/weddingobject.h"

class TDishBin : public TWeddingObject {
 public:
  explicit TDishBin(int layer = 0);
  ~TDishBin() override;

  JX_CLASS_IDENTITY(TDishBin, TWeddingObject)

  static std::shared_ptr<TDishBin> Create(int layer);

  int OnClicked(const CV52::TPoint& point) override;
  void LoadDishBin(const CV52::str& image);
  void SetCheckmarkPos(int x, int y, int anchor);
  // Inside the bin's sprite rectangle: left and top edges in, right and
  // bottom edges out.
  bool IsPointWithinDishBin(const CV52::TPoint& point);
};
