/*
 * Shows one texture and derives the window's size from it, so a new texture, scale or rotation
 * leads back to Resize. Init reads the style, loads the texture, sizes the window and only then
 * runs the base Init, which lays it out. Setters invalidate the window manager so that the change
 * gets drawn.
 */
#include "core/window/image.h"

#include "core/display.h"
#include "core/outside_number.h"
#include "core/render/renderer.h"
#include "core/sprite/draw_state.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"
#include "core/window/window_texture.h"

namespace CV52 {

TImage::TImage(bool opaque) {
  if (opaque) SetFlags(GetFlags() | kOpaque);
}

TImage::~TImage() = default;

float TImage::DrawScale() {
  TDisplay* display = TDisplay::GetInstance();
  return display ? display->GetSpriteDrawScale() : 1.0f;
}

void TImage::SetTexture(const std::shared_ptr<TTexture>& texture, float scale) {
  mTexture = texture;
  // The display's factor is multiplied in here and in Init; SetScale takes its argument as final,
  // so its direct callers must include the factor themselves.
  SetScale(scale * DrawScale());
}

void TImage::Resize() {
  if (!mTexture) return;
  const float tw = static_cast<float>(mTexture->GetWidth());
  const float th = static_cast<float>(mTexture->GetHeight());
  // A quarter turn swaps the sides. The 0.5 added below rounds to the nearest pixel: 101 texels at
  // scale 0.5 give 50.5, which becomes 51.
  const float w = mRotate ? th : tw;
  const float h = mRotate ? tw : th;
  // The scale may come from code as well as from a style: a size that no
  // window can have is held at the style limit (NaN or less than 0 is 0).
  SetWindowSize(static_cast<unsigned>(ClampToInt(mScale * w + 0.5f, 0, kStyleNumberLimit)),
                static_cast<unsigned>(ClampToInt(mScale * h + 0.5f, 0, kStyleNumberLimit)));
}

void TImage::SetScale(float scale) {
  mScale = scale;
  Resize();
  TWindowManager::InvalidateCurrent();
}

void TImage::SetDrawFlags(uint32_t flags) {
  mDrawFlags = flags;
  TWindowManager::InvalidateCurrent();
}

void TImage::SetRotate(bool rotate) {
  if (rotate != mRotate) {
    mRotate = rotate;
    Resize();
  }
  TWindowManager::InvalidateCurrent();
}

void TImage::SetAlpha(float alpha) {
  mAlpha = alpha;
  TWindowManager::InvalidateCurrent();
}

void TImage::Init(TWindowStyle& style) {
  str image = style.GetString(str("image"), str());
  const str mask = style.GetString(str("mask"), str());
  float scale = static_cast<float>(style.GetNumberIn(str("scale"), 1.0, 0.0, TWindowStyle::kMaxScale));
  const bool alpha = style.GetBool(str("alpha"), false);
  const bool mipmap = style.GetBool(str("mipmap"), false);
  mDrawFlags = 0;
  // Both flips carry the 0x10 bit, so a picture mirrored both ways ends with 0x13.
  if (style.GetBool(str("hflip"), false)) mDrawFlags |= 0x11;
  if (style.GetBool(str("vflip"), false)) mDrawFlags |= 0x12;
  // Set directly, as the SetScale call further down sizes the window with it once the texture is
  // known.
  mRotate = style.GetBool(str("rotate"), false);

  // Options are appended to the image name: "sky" with both becomes "sky?alpha,mipmap,", with a
  // single question mark.
  if (alpha) {
    image += "?alpha,";
    SetFlags(GetFlags() & ~static_cast<uint32_t>(kOpaque));
  }
  if (mipmap) {
    if (!alpha) image += "?";
    image += "mipmap,";
  }

  std::shared_ptr<TTexture> texture;
  if (!image.empty() && !mask.empty()) {
    texture = jxWindowTexture(image, mask);
  } else if (!image.empty()) {
    texture = jxWindowTexture(image);
    if (texture && texture->HasAlpha()) SetFlags(GetFlags() & ~static_cast<uint32_t>(kOpaque));
  }

  // Autoscale applies only while the scale is exactly 1. The height ratio wins if it enlarges the
  // picture, otherwise the width ratio is used: on an 800 by 600 display a 400 by 300 texture gets
  // 2, a 1600 by 600 one gets 0.5. An empty side counts as ratio 1 to avoid dividing by zero.
  if (scale == 1.0f && texture && style.GetBool(str("autoscale"), false)) {
    TDisplay* display = TDisplay::GetInstance();
    const TDisplayMode mode = display ? display->GetDisplayMode() : TDisplayMode();
    const uint32_t tw = texture->GetWidth();
    const uint32_t th = texture->GetHeight();
    const float sx = tw == 0 ? 1.0f : static_cast<float>(mode.width) / static_cast<float>(tw);
    const float sy = th == 0 ? 1.0f : static_cast<float>(mode.height) / static_cast<float>(th);
    scale = sy > 1.0f ? sy : sx;
  }

  mTexture = texture;
  SetScale(scale * DrawScale());
  // The picture's size is only the default: a "w" or "h" the style gives
  // (itself or through the default style) is laid out as for any window,
  // which takes a size only while the window has none.
  lua_State* L = style.GetStyleTable() ? style.GetStyleTable()->GetState() : nullptr;
  // Each side is cleared separately: a style with only "w" keeps the picture's height. A tag that
  // was found leaves its value on the Lua stack, hence the pop.
  for (const char* key : {"w", "h"}) {
    if (!L || !style._GetTag(key, true)) continue;
    lua_pop(L, 1);
    if (key[0] == 'w')
      SetWindowSize(0, static_cast<unsigned>(GetWindowHeight()));
    else
      SetWindowSize(static_cast<unsigned>(GetWindowWidth()), 0);
  }
  TWindow::Init(style);
}

void TImage::Draw() {
  if (!mTexture || mAlpha == 0.0f) return;
  TBegin2d pass;
  if (!pass.IsStarted()) return;
  TDrawSpec spec(TVec2(0.0f, 0.0f), mAlpha, mScale, mDrawFlags | TDrawSpec::kUseCenter);
  // The pivot is the texture's bottom left corner. A quarter turn taking (x, y) to (-y, x) then
  // puts texel (x, y) at (height - y, x), which fills the swapped box from Resize starting at the
  // window's origin.
  if (mRotate) {
    spec.mCenter = TVec2(0.0f, static_cast<float>(mTexture->GetHeight()));
    spec.mMatrix.Rotate(1.5707964f);
  }
  mTexture->DrawSprite(spec);
}

}  // namespace CV52
