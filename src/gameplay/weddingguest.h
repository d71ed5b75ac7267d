// The wedding guest as far as the walking characters need it; the guests' own work completes the class.
//
// A guest is an animated sprite of the level: taps on it wait to be served
// (its click count), it sits at a table's seat, and its action says what it
// is doing (12: dancing).
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "gameplay/weddingstateanim.h"

class TWeddingTable;

class TWeddingGuest : public TWeddingStateAnim {
 public:
  explicit TWeddingGuest(int layer = 0);
  ~TWeddingGuest() override;

  JX_CLASS_IDENTITY(TWeddingGuest, TWeddingStateAnim)

  static std::shared_ptr<TWeddingGuest> Create(int layer);

  // How many taps of the player on this guest wait to be served.
  void SetClick(int count) { mClickCount = count; }
  int GetClick() const { return mClickCount; }
  void SetCurrentAction(int action) { mAction = action; }
  int GetCurrentAction() const { return mAction; }
  // The third argument is not read.
  void SetCurrentTable(TWeddingTable* table, int seat, int unused);
  TWeddingTable* GetCurrentTable() const { return mCurrentTable; }

  int32_t mClickCount = 0;
  int32_t mAction = -3;
  TWeddingTable* mCurrentTable = nullptr;
  int32_t mSeat = 0;
};
