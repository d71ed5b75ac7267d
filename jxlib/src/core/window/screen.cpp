/*
 * Paints the base of the picture in two steps: an optional fill with the clear colour, then the
 * window manager's screen texture over it if one is set. Both clip queries answer with the
 * window's own full rectangle. Without a renderer, drawing does nothing.
 */
#include "core/window/screen.h"

#include "core/display.h"
#include "core/render/renderer.h"
#include "core/texture/spritedraw.h"
#include "core/texture/texture.h"
#include "core/window/window_manager.h"

namespace CV52 {

TScreen::TScreen() {
  SetName(str("_screen_"));
  SetConstructionFlags(kDeviceRelative | kOpaque);
  // Keeps SetOpaqueChild from clearing kOpaque when the last opaque child is removed.
  mOpaqueItself = true;
}

TRect TScreen::GetClippedRect() const {
  TRect r;
  GetWindowRect(&r);
  return r;
}

TRect TScreen::GetClippedDeviceWindowRect() const { return GetDeviceWindowRect(); }

void TScreen::Draw() {
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer) return;
  TWindowManager* wm = TWindowManager::GetInstance();
  // mNeverClear overrides everything. Otherwise mClearAlways, on by default, forces the fill; with
  // it off, the screen clears only while it is the top modal window.
  if (!mNeverClear && (mClearAlways || (wm && wm->GetTopModalWindow() == this))) {
    TDisplay* display = TDisplay::GetInstance();
    const TDisplayMode mode = display ? display->GetDisplayMode() : TDisplayMode();
    // The fill covers the device size, which need not equal the window size; the window size
    // serves only when there is no display.
    const int32_t w = display ? static_cast<int32_t>(mode.deviceWidth) : GetWindowWidth();
    const int32_t h = display ? static_cast<int32_t>(mode.deviceHeight) : GetWindowHeight();
    renderer->FillRect(TURect(0, 0, w, h), mClearColor, nullptr);
  }
  if (wm && wm->GetScreenTexture()) {
    TBegin2d pass;
    TDrawSpec spec(TVec2(0, 0), 1.0f, 1.0f, 0);
    spec.mBlendMode = 8;
    wm->GetScreenTexture()->DrawSprite(spec);
  }
}

}  // namespace CV52
