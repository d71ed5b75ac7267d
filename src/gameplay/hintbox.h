// A box with a background picture and a text on it: the level's hint box,
// the planner's talk bubble and the tutorial's text box are made of it. The
// text is a child sprite on the box's own layer, so it draws over the
// background and moves with the box.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/color.h"
#include "base/str.h"
#include "gameplay/weddingsprite.h"

namespace CV52 {
class TTexture;
}

class TWeddingText;

class THintBox : public TWeddingSprite {
 public:
  explicit THintBox(int layer = 0);
  ~THintBox() override;

  JX_CLASS_IDENTITY(THintBox, TWeddingSprite)

  static std::shared_ptr<THintBox> Create(int layer);

  void SetBackground(std::shared_ptr<CV52::TTexture> texture);
  // Makes the text anew, empty, in a width x height box of this font, size
  // and colour, and places it at (x, y) in the box with its default anchor.
  void CreateHint(int x, int y, int width, int height, int flags, const char* font, int size,
                  const CV52::TColor& colour);
  void SetHint(const CV52::str& text);
  CV52::str GetHint() const;

  std::shared_ptr<TWeddingText> mHint;
};
