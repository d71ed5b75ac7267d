// A text window: a block of marked-up text in a font, colour and alignment,
// translated through the string table, laid out and drawn by a text graphic.
// A tap on a link in the text (press and release on the same link) presses
// the button the link names. Scripts make it as "Text"; buttons use one
// named "label" as their caption.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "base/color.h"
#include "core/window/window.h"

namespace CV52 {

class TTextGraphic;

class TText : public TWindow {
 public:
  TText();
  ~TText() override;

  JX_CLASS_IDENTITY(TText, TWindow)
  void Init(TWindowStyle& style) override;
  void Draw() override;
  // The fraction of the scroll range; the second value is not used.
  void SetScroll(float fraction, float unused) override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;
  virtual void SetText(const str& text);
  virtual str GetText();

  // False (nothing made) when the width or the height is 0.
  bool Create(const str& text, unsigned width, unsigned height, unsigned flags, str font, unsigned size,
              const TColor& colour);
  TTextGraphic* GetGraphic() const { return mGraphic.get(); }
  void SetAlpha(float alpha) { mAlpha = alpha; }
  const str& GetPressedLink() const { return mPressedLink; }

  // A label whose button has no size yet (its pictures are missing) keeps
  // its text and look here until the button, sized by that text, lays it
  // out (TButton::PostChildrenInit).
  // Keeps `text` (shown as it is) in the default font, size and colour.
  void DeferText(const str& text);
  // The size the kept text takes laid out on its own lines, never less
  // than 1 x 1; false without kept text.
  bool GetDeferredTextSize(unsigned* width, unsigned* height) const;
  // Makes the kept text's graphic at that size, unwrapped with `noWrap`
  // (a width measured from the text, which a layout in quarter pixels could
  // otherwise find a fraction short); the text is kept no more.
  bool CreateDeferred(unsigned width, unsigned height, bool noWrap);

  // The label as the window shows it: "#text" literally without the "#",
  // a number made of "0123456789." unchanged, anything else looked up in
  // the string table (when the window manager's table is enabled).
  static str TranslateLabel(const str& label);

 private:
  struct SDeferredText;

  std::unique_ptr<TTextGraphic> mGraphic;
  std::unique_ptr<SDeferredText> mDeferred;
  float mScale = 1.0f;
  float mAlpha = 1.0f;
  float mScrollMargin = 0.5f;
  str mPressedLink;
};

}  // namespace CV52
