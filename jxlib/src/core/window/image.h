// An image window: one texture, scaled, mirrored or turned a quarter, at
// the size the texture gives it. Scripts make it as "Bitmap"; buttons use
// it for their state images. An image is opaque (it hides what lies under
// it) unless its texture has an alpha channel or the style asks for one.
//
// Main thread only. Configuration read: none.
#pragma once

#include <memory>

#include "core/classidentity.h"
#include "core/window/window.h"

namespace CV52 {

class TTexture;

class TImage : public TWindow {
 public:
  // `opaque`: the window starts opaque (flag 0x1000). The factory passes
  // true.
  explicit TImage(bool opaque = true);
  ~TImage() override;

  JX_CLASS_IDENTITY(TImage, TWindow)
  void Init(TWindowStyle& style) override;
  void Draw() override;

  // Takes the texture and sets the scale times the device draw scale.
  void SetTexture(const std::shared_ptr<TTexture>& texture, float scale);
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  // Resizes the window to the texture at this scale.
  void SetScale(float scale);
  float GetScale() const { return mScale; }
  // Mirroring: 0x1 horizontal, 0x2 vertical, 0x10 mirrored inside the quad.
  void SetDrawFlags(uint32_t flags);
  uint32_t GetDrawFlags() const { return mDrawFlags; }
  void SetRotate(bool rotate);
  bool GetRotate() const { return mRotate; }
  void SetAlpha(float alpha);
  float GetAlpha() const { return mAlpha; }

  // The sprite draw scale of the display (1 without one).
  static float DrawScale();

 private:
  void Resize();

  std::shared_ptr<TTexture> mTexture;
  float mScale = 1.0f;
  float mAlpha = 1.0f;
  uint32_t mDrawFlags = 0;
  bool mRotate = false;
};

}  // namespace CV52
