// The score text of the status panel, written with the string table's
// "scoreDisplay" format (one integer conversion).
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/str.h"
#include "gameplay/weddingtext.h"

class TScoreBoard : public TWeddingText {
 public:
  explicit TScoreBoard(int layer = 0);
  ~TScoreBoard() override;

  JX_CLASS_IDENTITY(TScoreBoard, TWeddingText)

  static std::shared_ptr<TScoreBoard> Create(int layer);

  void LoadObj();
  void SetScore(int score);

  CV52::str mFormat;
};
