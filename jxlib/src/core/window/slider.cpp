/*
 * Keeps a value from 0 to 1 and shows it as a thumb child window on a rail made of two end pieces
 * and a stretched middle. Init reads the style, then sets textures, thickness and thumb position
 * in that order, since each depends on sizes set before it. A drag runs from OnMouseDown through
 * OnMouseMove, which turns the pointer position into a value for SetValue, to OnMouseUp; the
 * parent hears of it through messages. Horizontal and vertical sliders share the code, with
 * mHorizontal choosing the axis.
 */
#include "core/window/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/outside_number.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/texture/texture.h"
#include "core/window/message.h"
#include "core/window/window_style.h"
#include "core/window/window_texture.h"

namespace CV52 {

namespace {

float SliderFraction(float v) {
  // NaN counts as 0, so the value always stays a fraction.
  if (!(v > 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}

int TextureHeight(const std::shared_ptr<TTexture>& t) { return t ? static_cast<int>(t->GetHeight()) : 0; }

}  // namespace

// --- The slider ----------------------------------------------------------------------

// The thumb is an image window as the image factory makes one: opaque.
TSlider::TSlider() : mThumb(new TImage(true)) {}

TSlider::~TSlider() {
  // An adopted thumb goes with the children; one never adopted is ours.
  if (mThumb && mThumb->GetParent() != this) delete mThumb;
  mThumb = nullptr;
  mThumbTexture.reset();
  mThumbRollTexture.reset();
  mRailTop.reset();
  mRailMid.reset();
  mRailBot.reset();
}

bool TSlider::OrphanChild(TWindow* child) {
  // The base class decides first; the pointer is dropped only if the child really left. From then
  // on mThumb is null, which is why the other methods test it before use.
  const bool orphaned = TWindow::OrphanChild(child);
  // Whoever took the thumb out destroys it now.
  if (orphaned && child == mThumb) mThumb = nullptr;
  return orphaned;
}

void TSlider::Init(TWindowStyle& style) {
  TWindow::Init(style);
  // The base part runs on each call, but the slider's own set-up only once, so a second Init does
  // not reset the value or the textures.
  if (mInitialised) return;
  mInitialised = true;

  if (style._GetTag("hslider", true)) {
    // A tag that is present leaves its value on the Lua stack; it is popped here to keep the stack
    // balanced, and the value is then read through GetBool.
    lua_pop(style.GetStyleTable()->GetState(), 1);
    mHorizontal = style.GetBool(str("hslider"), false);
  } else {
    // Only compared; the layout has already said what it made of them.
    const double w = style.GetNumber(str("w"), 0.0);
    const double h = style.GetNumber(str("h"), 0.0);
    // Without an "hslider" tag the shape decides: 200 wide and 20 high is horizontal. Equal sides,
    // or none given, make it vertical.
    mHorizontal = StyleNumberToInt(h) < StyleNumberToInt(w);
  }
  const str railTop = style.GetString(str("railtop"), str());
  const str railMid = style.GetString(str("railmid"), str());
  const str railBot = style.GetString(str("railbot"), str());
  const str thumb = style.GetString(str("sliderimage"), str());
  const str thumbRoll = style.GetString(str("sliderrollimage"), str());
  const str name = style.GetString(str("name"), str());
  const double scale = style.GetNumberIn(str("scale"), 1.0, 0.0, TWindowStyle::kMaxScale);
  mThumbOffset = style.GetInt(str("yoffset"), 0, -kStyleNumberLimit, kStyleNumberLimit);
  // Silent, so the parent gets no change message for the starting value. The thumb has no texture
  // from the style yet, hence the second UpdateSliderPos further down.
  SetValue(static_cast<float>(style.GetNumberIn(str("value"), 0.0, 0.0, 1.0)), true);

  // An empty name finds no texture: the handle stays empty.
  mThumbTexture = jxWindowTexture(thumb);
  mThumbRollTexture = jxWindowTexture(thumbRoll);
  SetName(name);
  // Must be set before the two texture calls below: the rail thickness and the thumb's texture
  // both use it.
  mScale = static_cast<float>(scale);

  SetRailTexture(jxWindowTexture(railTop), jxWindowTexture(railMid), jxWindowTexture(railBot));
  SetSliderTexture(mThumbTexture, mThumbRollTexture);
  // Placed after the textures, because the position depends on the final sizes of the window and
  // the thumb, and SetSliderSize does not move the thumb.
  UpdateSliderPos();
  if (mThumb && !mThumb->GetParent()) {
    AdoptChild(mThumb, true);
    SetSliderSize();
  }
}

void TSlider::Notify(int type) {
  if (TWindow* parent = GetParent()) parent->SendWindowMessage(new TMessage(type, GetName(), nullptr));
}

void TSlider::SetValue(float value, bool silent) {
  // The value is clamped and stored even when the thumb is gone, but then nothing moves and no
  // message is sent. With a thumb, each call that is not silent notifies the parent, even if the
  // value stays the same.
  mValue = SliderFraction(value);
  if (!mThumb) return;
  UpdateSliderPos();
  if (!silent) Notify(TMessage::kSliderValChanged);
}

void TSlider::SetRailTexture(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                             const std::shared_ptr<TTexture>& bottom) {
  mRailTop = top;
  mRailMid = middle;
  mRailBot = bottom;
  SetSliderSize();
}

void TSlider::SetSliderTexture(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& rollover) {
  mThumbTexture = normal;
  mThumbRollTexture = rollover;
  if (!mThumb) return;
  mThumb->SetTexture(normal, mScale);
  // The thumb is adopted the first time it gets a texture here. From then on it belongs to the
  // child list, and the destructor no longer deletes it itself.
  if (!mThumb->GetParent()) AdoptChild(mThumb, true);
  SetSliderSize();
}

void TSlider::UpdateSliderPos() {
  if (!mThumb) return;
  // The value is scaled by the free travel, not by the full length: a window 200 wide with a thumb
  // 20 wide at 0.5 gives 0.5 * 180 = 90. At 1 the thumb ends flush with the window. mThumbOffset
  // shifts it across the rail.
  if (mHorizontal)
    mThumb->SetWindowPos(static_cast<int>(mValue * static_cast<float>(GetWindowWidth() - mThumb->GetWindowWidth())),
                         mThumbOffset);
  else
    mThumb->SetWindowPos(mThumbOffset,
                         static_cast<int>(mValue * static_cast<float>(GetWindowHeight() - mThumb->GetWindowHeight())));
}

// Sets the size across the rail and leaves the length alone. The result is the larger of the
// widest scaled rail texture and the thumb plus its offset in either direction: rails 16 wide at
// scale 1, a thumb 24 across and an offset of -4 give max(16, 24 + 4) = 28.
void TSlider::SetSliderSize() {
  int thickness = 0;
  for (const std::shared_ptr<TTexture>* rail : {&mRailTop, &mRailMid, &mRailBot})
    if (*rail) thickness = std::max(thickness, static_cast<int>(mScale * static_cast<float>((*rail)->GetWidth())));
  if (mThumb) {
    const int across = mHorizontal ? mThumb->GetWindowHeight() : mThumb->GetWindowWidth();
    thickness = std::max(thickness, across + std::abs(mThumbOffset));
  }
  mThickness = thickness;
  const unsigned t = static_cast<unsigned>(std::max(thickness, 0));
  if (mHorizontal)
    SetWindowSize(static_cast<unsigned>(GetWindowWidth()), t);
  else
    SetWindowSize(t, static_cast<unsigned>(GetWindowHeight()));
}

// Fills six vertices for one rail piece starting at offset along the slider, and returns the
// length it takes so that Draw can place the next piece. With a length of 200 and end pieces of 10
// and 12, the middle takes 178 and the last piece starts at 188. A null texture returns 0 and
// leaves the vertices untouched.
int TSlider::BuildTexture(const std::shared_ptr<TTexture>& texture, int offset, TTransformedLitVert* vertices,
                          bool stretch) {
  if (!texture) return 0;
  const float w = static_cast<float>(texture->GetWidth());
  const int length = mHorizontal ? GetWindowWidth() : GetWindowHeight();
  const int extentAcross = mHorizontal ? GetWindowHeight() : GetWindowWidth();
  // Centres the piece across the slider: a texture 16 wide in an extent of 28 starts at 6.
  const float across = static_cast<float>((extentAcross - static_cast<int>(texture->GetWidth())) / 2);
  const float along = static_cast<float>(offset);
  // A missing cap takes no room from the stretched middle.
  float len = static_cast<float>(texture->GetHeight());
  if (stretch) len = static_cast<float>(length - TextureHeight(mRailTop) - TextureHeight(mRailBot));

  // A texture kept inside a larger storage is addressed through its window.
  float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  // The four numbers are used as a start and a size, not as two corners. If the texture gives
  // none, the whole of it is used, whatever the call may have written.
  if (!texture->GetUV(uv, nullptr)) {
    uv[0] = uv[1] = 0.0f;
    uv[2] = uv[3] = 1.0f;
  }
  static const float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
  // Clamping the alpha first keeps the product within 0 to 255, so the narrowing cast cannot wrap;
  // 0.5 becomes 127.
  const TColor32 colour(255, 255, 255, static_cast<uint8_t>(static_cast<int>(SliderFraction(mRailAlpha) * 255.0f)));
  for (int i = 0; i < 6; ++i) {
    const float cx = kCorners[i][0];
    const float cy = kCorners[i][1];
    TTransformedLitVert& v = vertices[i];
    // Rail textures are drawn upright, with their height along the slider. A horizontal slider
    // swaps the axes, so the same images serve both directions. The swap also reverses the winding
    // of the triangles, which does no harm because DrawSegment turns culling off.
    if (mHorizontal)
      v.mPosition = TVec3(along + len * cy, across + w * cx, 0.1f);
    else
      v.mPosition = TVec3(across + w * cx, along + len * cy, 0.1f);
    v.mColor = colour;
    v.mUV = TVec2(uv[0] + cx * uv[2], uv[1] + cy * uv[3]);
  }
  return static_cast<int>(len);
}

void TSlider::DrawSegment(const std::shared_ptr<TTexture>& texture, TTransformedLitVert* vertices) {
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer) return;
  T2dEffect* effect = renderer->GetDefault2dEffect().get();
  if (!effect) return;
  // The default effect is shared with other drawing, so its modes cannot be assumed. It is marked
  // dirty only when a mode really changes.
  if (effect->mBlendMode != TEffect::kBlendAlpha) {
    effect->mBlendMode = TEffect::kBlendAlpha;
    effect->mDirty = true;
  }
  if (effect->mCullMode != TEffect::kCullOff) {
    effect->mCullMode = TEffect::kCullOff;
    effect->mDirty = true;
  }
  effect->SetTexture(texture);
  renderer->DrawVertices(TRenderer::kTriangles, TVertexSet(vertices, 6));
}

void TSlider::Draw() {
  if (!mRailTop && !mRailMid && !mRailBot) return;
  TBegin2d pass;
  if (!pass.IsStarted()) return;
  // One buffer serves all three pieces in turn, so each must be drawn before the next is built.
  // The texture test before each draw also keeps a missing piece from drawing the previous one's
  // vertices again.
  TTransformedLitVert vertices[6];
  // A segment without a texture takes no room and draws nothing.
  const int top = BuildTexture(mRailTop, 0, vertices, false);
  if (mRailTop) DrawSegment(mRailTop, vertices);
  const int middle = BuildTexture(mRailMid, top, vertices, true);
  if (mRailMid) DrawSegment(mRailMid, vertices);
  BuildTexture(mRailBot, top + middle, vertices, false);
  if (mRailBot) DrawSegment(mRailBot, vertices);
}

// --- Input ------------------------------------------------------------------------------

bool TSlider::InThumb(const TPoint& p) const {
  if (!mThumb) return false;
  const TRect r = mThumb->GetLocalRect();
  // The right and bottom edges are outside: a thumb from 90 to 110 contains 90 but not 110.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool TSlider::InClient(const TPoint& p) const {
  return p.x >= 0 && p.x < GetWindowWidth() && p.y >= 0 && p.y < GetWindowHeight();
}

void TSlider::ShowThumb(bool rollover) {
  // Without a rollover texture the thumb keeps its normal one rather than
  // vanishing under the pointer.
  if (mThumb) mThumb->SetTexture(rollover && mThumbRollTexture ? mThumbRollTexture : mThumbTexture, mScale);
}

bool TSlider::OnMouseDown(const TPoint& point) {
  if (!mThumb) return false;
  if (InThumb(point)) {
    TPoint grab = point;
    // Remembers where inside the thumb it was taken, so that the thumb keeps its place under the
    // pointer and does not jump to it when the drag begins.
    mThumb->ParentToClient(&grab);
    mGrabX = grab.x;
    mGrabY = grab.y;
    mDragging = 1;
    // Listening lets the drag follow the pointer after it has left the slider.
    SetMouseListen(true);
    return true;
  }
  const TRect r = mThumb->GetLocalRect();
  // A press beside the thumb does not change the value. It only tells the parent on which side it
  // fell, and the parent decides how far to page.
  const bool before = mHorizontal ? point.x < r.left : point.y < r.top;
  Notify(before ? TMessage::kSliderPageUp : TMessage::kSliderPageDown);
  return true;
}

bool TSlider::OnMouseMove(const TPoint& point) {
  ShowThumb(InThumb(point) || mDragging == 1);
  // The slider listens while the pointer is over it or a drag is on. Otherwise it stops listening
  // and drops the rollover look, which might else remain after the pointer has gone.
  if (InClient(point) || mDragging == 1) {
    SetMouseListen(true);
  } else {
    SetMouseListen(false);
    ShowThumb(false);
  }
  if (mDragging != 1 || !mThumb) return false;

  // Turns the pointer back into a thumb position. Grabbed 7 into the thumb and moved to 107, it
  // gives 100; with 180 of room the value is about 0.56. Positions beyond either end are clamped
  // by SetValue.
  const int pos = mHorizontal ? point.x - mGrabX : point.y - mGrabY;
  const int room = mHorizontal ? GetWindowWidth() - mThumb->GetWindowWidth()
                               : GetWindowHeight() - mThumb->GetWindowHeight();
  float f;
  if (room > 0)
    f = static_cast<float>(pos) / static_cast<float>(room);
  else
    // No room to move in: the thumb is at the end once the pointer reaches
    // the point where it was grabbed.
    f = pos >= 0 ? 1.0f : 0.0f;
  SetValue(f, false);
  return true;
}

bool TSlider::OnMouseUp(const TPoint& point) {
  if (mDragging != 1) return false;
  // Ended before the parent is notified, so a handler that reaches back into the slider finds no
  // drag in progress.
  mDragging = 0;
  ShowThumb(InThumb(point));
  if (!InClient(point)) {
    SetMouseListen(false);
    ShowThumb(false);
  }
  Notify(TMessage::kSliderMouseUp);
  mGrabX = 0;
  mGrabY = 0;
  return true;
}

bool TSlider::OnMouseLeave() {
  // Leaving the window does not end a drag: listening and the rollover look continue until
  // OnMouseUp.
  if (mDragging == 1) return true;
  ShowThumb(false);
  SetMouseListen(false);
  return true;
}

}  // namespace CV52
