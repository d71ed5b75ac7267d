// A scroll bar or value slider: a rail drawn from three textures (a top cap,
// a stretched middle and a bottom cap, turned a quarter for a horizontal
// slider) with a thumb image that the player drags along it. The value is a
// fraction from 0 to 1; every change of it, every release of the thumb and
// every press on the rail beside the thumb goes to the parent as a window
// message named after the slider (kSliderValChanged, kSliderMouseUp,
// kSliderPageUp, kSliderPageDown). The slider changes no value on a page
// message: its parent decides what a page is. Scripts create it as "Slider".
//
// Style keys read by Init: "w", "h" and "hslider" (orientation), "railtop",
// "railmid", "railbot", "sliderimage", "sliderrollimage" (texture names),
// "name", "scale", "yoffset" (the thumb's distance from the rail's near edge
// across the slider) and "value" (set silently).
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <memory>

#include "core/classidentity.h"
#include "core/render/vertexset.h"
#include "core/window/image.h"
#include "core/window/window.h"

namespace CV52 {

class TTexture;

class TSlider : public TWindow {
 public:
  TSlider();
  ~TSlider() override;

  JX_CLASS_IDENTITY(TSlider, TWindow)

  void Init(TWindowStyle& style) override;
  void Draw() override;
  bool OrphanChild(TWindow* child) override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;

  // The value clamped to 0..1; with a thumb, the thumb moves and, unless
  // silent, the parent gets kSliderValChanged (also when nothing changed).
  void SetValue(float value, bool silent);
  float GetValue() const { return mValue; }
  void SetRailTexture(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                      const std::shared_ptr<TTexture>& bottom);
  void SetSliderTexture(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& rollover);
  // Places the thumb for the value.
  void UpdateSliderPos();
  // The thickness across the slider from the rails and the thumb; the
  // length along it stays.
  void SetSliderSize();
  // The six vertices of one rail segment starting `offset` pixels along the
  // slider; a stretched segment fills what the caps leave. Answers the
  // segment's length; an empty texture builds nothing and answers 0.
  int BuildTexture(const std::shared_ptr<TTexture>& texture, int offset, TTransformedLitVert* vertices,
                   bool stretch);

  bool IsHorizontal() const { return mHorizontal; }
  bool IsDragging() const { return mDragging != 0; }
  int GetThickness() const { return mThickness; }
  // Null once the thumb has been taken out of the slider.
  TImage* GetThumb() const { return mThumb; }

 private:
  // The thumb's rectangle in the slider's client coordinates contains p.
  bool InThumb(const TPoint& p) const;
  bool InClient(const TPoint& p) const;
  void ShowThumb(bool rollover);
  void Notify(int type);
  // Draws the segment built into `vertices` with `texture` through the
  // default 2D effect.
  void DrawSegment(const std::shared_ptr<TTexture>& texture, TTransformedLitVert* vertices);

  int32_t mDragging = 0;
  bool mInitialised = false;
  TImage* mThumb;
  std::shared_ptr<TTexture> mThumbTexture;
  std::shared_ptr<TTexture> mThumbRollTexture;
  std::shared_ptr<TTexture> mRailTop;
  std::shared_ptr<TTexture> mRailMid;
  std::shared_ptr<TTexture> mRailBot;
  float mValue = 0.0f;
  float mScale = 1.0f;
  float mRailAlpha = 1.0f;
  int32_t mThumbOffset = 0;
  int32_t mThickness = 0;
  int32_t mGrabX = 0;
  int32_t mGrabY = 0;
  bool mHorizontal = false;
};

}  // namespace CV52
