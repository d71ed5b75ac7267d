// The level number of the status panel.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "gameplay/weddingtext.h"

class TLevelDisplay : public TWeddingText {
 public:
  explicit TLevelDisplay(int layer = 0);
  ~TLevelDisplay() override;

  JX_CLASS_IDENTITY(TLevelDisplay, TWeddingText)

  static std::shared_ptr<TLevelDisplay> Create(int layer);

  void LoadObj();
  // The first argument is not used.
  void SetLevel(int unused, int level);
};
