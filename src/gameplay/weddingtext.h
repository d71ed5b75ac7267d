// A game sprite that shows a text in a box: the text graphic is drawn where
// the composed draw state puts the sprite, its box shifted by the default
// anchor mAnchor (the box's width and height, not width - 1), before the
// sprite's own picture and children. Nothing shows until CreateText.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/color.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/weddingsprite.h"

namespace CV52 {
class TTextGraphic;
}

class TWeddingText : public TWeddingSprite {
 public:
  explicit TWeddingText(int layer = 0);
  ~TWeddingText() override;

  JX_CLASS_IDENTITY(TWeddingText, TWeddingSprite)

  static std::shared_ptr<TWeddingText> Create(int layer);

  // The text into its anchored box (kept in mTextRect), then the sprite as
  // the engine draws it; `scale` reaches only the sprite.
  void Draw(float scale, const CV52::TDrawSpec& parent, int depth) override;
  // GetTextRect moved by the direct parent's translation.
  void GetAbsoluteRect(CV52::TRect* out, int depth) override;

  virtual void SetText(CV52::str text);
  virtual CV52::str GetText();
  // The box at GetSpritePos, of the size given to CreateText; no anchor.
  virtual void GetTextRect(CV52::TRect* out);

  // Replaces the text graphic with a new one of this box, font, size and
  // colour.
  void CreateText(CV52::str text, int width, int height, int flags, const char* font, int size,
                  const CV52::TColor& colour);
  CV52::TTextGraphic* GetTextGraphic() const { return mTextGraphic; }

  CV52::TRect mTextRect;
  CV52::TTextGraphic* mTextGraphic = nullptr;
  CV52::TVec2 mTextSize;
};
