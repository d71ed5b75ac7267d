// The cake table prop: it shows the wedding cake and may tip over once, at
// random, after a delay the level file sets; the planner rights it.
//
// States: 0 standing ("tables/cake_table"), 1 tipped
// ("problems/cake/table_tipped"). Update answers 1 on the update it tips.
// The planner's fix-it event for a tipped table belongs to the planner's
// event list, which the level does not keep yet: the level learns of the tip
// from the answer.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingstateanim.h"

namespace CV52 {
class TSound;
}
class TGameLevel;
class TWeddingSprite;

class TCakeTable : public TWeddingStateAnim {
 public:
  explicit TCakeTable(int layer = 0);
  ~TCakeTable() override;

  JX_CLASS_IDENTITY(TCakeTable, TWeddingStateAnim)

  static std::shared_ptr<TCakeTable> Create(int layer);

  // A chance of 0 never tips.
  void SetOptions(int tipDelayMs, int tipChancePercent, TGameLevel* level);
  // The cake, its bottom centre at (0, 16) design units from the table.
  void SetCake(const CV52::str& image);
  // 1 on the update in which the table tips, else 0. Past each full delay a
  // draw of 0 to 100 below the chance tips it; otherwise the next try comes
  // one delay later.
  int Update(int elapsedMs);
  // Rights the table (a table that tipped never tips again).
  void FixCake();

  std::shared_ptr<TWeddingSprite> mCake;
  int32_t mTipDelay = 0;
  int32_t mTipChance = 0;
  int32_t mElapsed = 0;
  std::shared_ptr<CV52::TSound> mTeeterSound;
};
