/*
 * Draws text as textured quads cut from one texture of ready-made characters. The atlas maps code
 * points to pixel rectangles of that texture, which have to be entered before a text is measured
 * or drawn. The text graphic keeps a copy of its text without tags, asks the atlas for its size at
 * the first draw after a change to work out the alignment, then hands text, box and offsets to the
 * atlas, which builds a single triangle strip and draws it with the renderer's default 2D effect.
 */
#include "core/text/character_atlas.h"

#include <algorithm>

#include "base/debug.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/texture/texture.h"

namespace CV52 {

TCharacterAtlas::TCharacterAtlas(const std::shared_ptr<TTexture>& texture, const str& font, uint32_t size)
    : mTexture(texture), mFont(font), mSize(size) {}

void TCharacterAtlas::SetCharacter(uint32_t codePoint, const TRect& rect) { mCharacters[codePoint] = rect; }

// Extra characters in the atlas do no harm: font and size must be equal, but the charset need only
// be contained in the map, so an empty charset passes.
bool TCharacterAtlas::IsCacheValid(const str& font, uint32_t size, const str& charset) const {
  if (font != mFont || size != mSize) return false;
  for (const char* p = charset.get_utf8(); *p; p = jx_utf8::next_char(p))
    if (mCharacters.find(jx_utf8::to_utf32(p)) == mCharacters.end()) return false;
  return true;
}

TPoint TCharacterAtlas::GetSizeForText(const str& text) {
  TPoint size;
  for (const char* p = text.get_utf8(); *p; p = jx_utf8::next_char(p)) {
    const TRect& r = mCharacters[jx_utf8::to_utf32(p)];
    size.x += r.right - r.left;
    size.y = std::max(size.y, r.bottom - r.top);
  }
  return size;
}

void TCharacterAtlas::DrawTextW(const str& text, const TRect& rect, const TPoint& start, float alpha,
                                TColor32 colour, float, const std::shared_ptr<TTexture>& target) {
  mLastVertexCount = 0;
  TRenderer* renderer = TRenderer::Peek();
  if (!renderer) return;
  if (target && !renderer->BeginRenderTarget(target)) {
    jxWriteDbg("Failed to set offscreen RenderTarget in TCharacterAtlas::DrawText");
    return;
  }
  // The colour is a by-value copy, so the fade stays local. The clamp keeps the product within a
  // byte: 255 at alpha 0.5 gives 127.5, stored as 127.
  colour.SetAlpha(static_cast<uint8_t>(std::clamp(colour.Alpha() * alpha, 0.0f, 255.0f)));
  const float textureWidth = mTexture ? static_cast<float>(std::max<uint32_t>(1, mTexture->GetWidth())) : 1.0f;
  const float textureHeight = mTexture ? static_cast<float>(std::max<uint32_t>(1, mTexture->GetHeight())) : 1.0f;
  const int32_t rectWidth = rect.right - rect.left, rectHeight = rect.bottom - rect.top;
  int32_t x = start.x, y = start.y;
  uint32_t count = 0;
  auto put = [&](float px, float py, float u, float v) {
    // The strip is a member that keeps its size between calls, growing 64, 128, 256; only the
    // first count vertices belong to this text.
    if (count >= mStrip.size()) mStrip.resize(std::max<size_t>(64, mStrip.size() * 2));
    TTransformedLitVert& vertex = mStrip[count++];
    vertex.mPosition = TVec3(px, py, 0.1f);
    vertex.mColor = colour;
    vertex.mUV = TVec2(u, v);
  };
  for (const char* p = text.get_utf8(); *p; p = jx_utf8::next_char(p)) {
    const auto found = mCharacters.find(jx_utf8::to_utf32(p));
    const TRect r = found != mCharacters.end() ? found->second : TRect();
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Positions are relative to the rectangle, and a wrapped row begins at 0, not at start.x. With
    // a width of 25 and characters 10 wide, x runs 0, 9, 18; 18 + 10 exceeds 25, so the third
    // opens the next row.
    if (x + w > rectWidth) {
      x = 0;
      y += h;
      if (y > rectHeight) break;
    }
    const float x0 = static_cast<float>(rect.left + x), y0 = static_cast<float>(rect.top + y);
    const float x1 = x0 + static_cast<float>(w), y1 = y0 + static_cast<float>(h);
    const float u0 = static_cast<float>(r.left) / textureWidth, v0 = static_cast<float>(r.top) / textureHeight;
    const float u1 = static_cast<float>(r.right) / textureWidth, v1 = static_cast<float>(r.bottom) / textureHeight;
    if (count > 0) {
      // Two degenerate triangles join this quad to the one before.
      const TTransformedLitVert last = mStrip[count - 1];
      // The last vertex was copied by value because put may resize the strip, which would
      // invalidate a reference into it. Each joined quad adds 8 vertices, so quads start at 0, 8,
      // 16 and keep the same winding.
      put(last.mPosition.x, last.mPosition.y, last.mUV.x, last.mUV.y);
      put(last.mPosition.x, last.mPosition.y, last.mUV.x, last.mUV.y);
      put(x0, y0, u0, v0);
      put(x0, y0, u0, v0);
    }
    put(x0, y0, u0, v0);
    put(x0, y1, u0, v1);
    put(x1, y0, u1, v0);
    put(x1, y1, u1, v1);
    // Neighbouring characters overlap by one pixel.
    x += w - 1;
  }
  mLastVertexCount = count;
  if (count > 0) {
    const std::shared_ptr<T2dEffect>& effect = renderer->GetDefault2dEffect();
    std::shared_ptr<TTexture> previous;
    // The default effect is shared with other drawing, so its texture is put back after the draw.
    if (effect) {
      previous = effect->GetTexture();
      effect->SetTexture(mTexture);
    }
    if (target) {
      // The pass object must go out of scope before EndRenderTarget below.
      TBegin2d pass;
      if (pass.IsStarted()) renderer->DrawVertices(TRenderer::kTriangleStrip, TVertexSet(mStrip.data(), count));
    } else {
      renderer->DrawVertices(TRenderer::kTriangleStrip, TVertexSet(mStrip.data(), count));
    }
    if (effect) effect->SetTexture(previous);
  }
  if (target) renderer->EndRenderTarget();
}

TAtlasTextGraphic::TAtlasTextGraphic(const str& text, uint32_t width, uint32_t height, uint32_t flags,
                                     const TColor& colour, const std::shared_ptr<TCharacterAtlas>& atlas)
    : TTextGraphic(text, width, height, flags, str(), 10, TColor(0, 0, 0, 1), false), mAtlas(atlas) {
  SetAlphaBlend();
  mColor = colour;
  UpdateShownText();
}

void TAtlasTextGraphic::SetText(const str& text) {
  // Compared before the base class takes the new text; setting an equal text keeps the placement.
  const bool changed = text != mText;
  TTextGraphic::SetText(text);
  if (changed) UpdateShownText();
}

void TAtlasTextGraphic::UpdateShownText() {
  mShownText = mText;
  if (mShownText.find('>') >= 0) stripHTMLTags(mShownText);
  mOffsetX = mOffsetY = -1;
  mPlaced = false;
}

void TAtlasTextGraphic::Draw(const TVec2& position, uint32_t, float scale, float alpha,
                             const std::shared_ptr<TTexture>& target) {
  if (!mAtlas) return;
  const TRect rect(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y),
                   static_cast<int32_t>(static_cast<float>(mWidth) + position.x),
                   static_cast<int32_t>(static_cast<float>(mHeight) + position.y));
  if (!mPlaced) {
    const TPoint size = mAtlas->GetSizeForText(mShownText);
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Centring halves each size separately: a box of 100 and a text of 41 give 50 - 20 = 30. A
    // text wider than the box gets a negative offset.
    if (mFlags & kHAlignCenter) mOffsetX = width / 2 - size.x / 2;
    else if (mFlags & kHAlignRight) mOffsetX = width - size.x;
    if (mFlags & kVAlignCenter) mOffsetY = height / 2 - size.y / 2;
    else if (mFlags & kVAlignBottom) mOffsetY = height - size.y;
    mPlaced = true;
  }
  mAtlas->DrawTextW(mShownText, rect, TPoint(mOffsetX, mOffsetY), alpha, TColor32(mColor), scale, target);
}

}  // namespace CV52
