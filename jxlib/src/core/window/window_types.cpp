/*
 * Makes the type catalogue on first request: the services slot is asked first, and only when it is
 * empty is a catalogue created, handed to the slot and filled with the engine's window and sprite
 * types.
 */
#include "core/window/window_types.h"

#include <memory>

#include "core/services.h"
#include "core/sprite/animated_sprite.h"
#include "core/sprite/sprite.h"
#include "core/window/button.h"
#include "core/window/image.h"
#include "core/window/slider.h"
#include "core/window/text_edit.h"
#include "core/window/text_window.h"
#include "core/window/window.h"
#include "core/window/xsell_window.h"

namespace CV52 {

TTypeCatalogue& jxTypeCatalogue() {
  TServiceSlot<TTypeCatalogue>& slot = TEngineServices::Get().mTypeCatalogue;
  if (TTypeCatalogue* types = slot.Get()) return *types;
  // The slot takes ownership; the raw pointer only serves to fill and return the catalogue, so a
  // caller must not delete what it gets.
  TTypeCatalogue* types = slot.Own(std::make_unique<TTypeCatalogue>());
  jxAddEngineTypes(*types);
  return *types;
}

void jxAddEngineTypes(TTypeCatalogue& types) {
  types.AddWindowType(str("Bitmap"), TImage::ClassId());
  types.AddWindowType(str("Button"), TButton::ClassId());
  types.AddWindowType(str("Text"), TText::ClassId());
  types.AddWindowType(str("TextEdit"), TTextEdit::ClassId());
  types.AddWindowType(str("Window"), TWindow::ClassId());
  types.AddWindowType(str("Slider"), TSlider::ClassId());
  types.AddSpriteType(str("Sprite"), TSprite::ClassId());
  jxRegisterAnimatedSpriteType(types);
  types.AddWindowType(str("XSellWindow"), TXSellWindow::ClassId());
}

}  // namespace CV52
