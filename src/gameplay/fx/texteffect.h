// An effect that shows a text: a graphic of an 800 x 600 design-unit box
// whose centre is drawn on the effect's point, optionally outlined, turning
// about the box's centre, scaled and faded as the other kinds.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "base/color.h"
#include "base/str.h"
#include "gameplay/fx/effect.h"

namespace CV52 {
class TTextGraphic;
}

class TTextSpecialEffect : public TSpecialEffect {
 public:
  TTextSpecialEffect();
  ~TTextSpecialEffect() override;

  bool Update(float dt) override;
  void Draw(float scale, CV52::TVec2* at) override;

  // Keeps the outline, sets the text when it is not empty and makes the
  // graphic.
  void Initialize(const CV52::str& text, const CV52::str& font, int32_t size, const CV52::TColor& colour,
                  int32_t outline, const CV52::TColor& outlineColour);
  // Stores the text and gives it, outlined when the outline is above 0, to
  // the graphic when there is one.
  void SetText(const CV52::str& text);
  // The text as the graphic receives it.
  CV52::str GetShownText() const;
  CV52::TTextGraphic* GetTextGraphic() const { return mTextGraphic.get(); }

  std::unique_ptr<CV52::TTextGraphic> mTextGraphic;
  CV52::str mText;
  int32_t mFontSize;
  CV52::TColor mColor{0.0f, 0.0f, 0.0f, 1.0f};
  CV52::TColor mOutlineColor{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t mOutline = 0;
};
