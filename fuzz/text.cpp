// Lays out random marked-up text (the first two bytes choose the box and
// the flags) and draws it into a texture held in memory, plain and scrolled,
// rotated and scaled, and picks a few points. Then checks that the escaped
// text lays out without a tag taking effect, and that stripping the markup
// leaves none.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/services.h"
#include "core/text/text_graphic.h"
#include "core/text/text_state.h"
#include "core/texture/texture.h"
#include "support/memory_texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t width = 1 + data[0] * 2;
  const uint32_t flags = data[1] & 63;
  const CV52::str text(reinterpret_cast<const char*>(data + 2), static_cast<unsigned long>(size - 2));
  auto target = std::make_shared<TMemoryTexture>(128, 64);
  {
    CV52::TTextGraphic graphic(text, width, 40, flags, CV52::str(), 14, CV52::TColor(1, 0.5f, 0, 1), false);
    graphic.SetAlphaBlend();
    graphic.Draw(CV52::TVec2(2, 3), 64, 1.0f, 1.0f, target);
    graphic.mScroll = 1.5f;
    graphic.SetLinePadding(3);
    graphic.SetRotation(-20.0f, 30, 10);
    graphic.Draw(CV52::TVec2(-5, 0), 64, 1.5f, 0.5f, target);
    for (int y = -10; y < 60; y += 7) {
      const CV52::TPoint point(y * 2, y);
      graphic.Rollover(&point);
    }
    CV52::TRect bounds;
    graphic.GetTextBounds(&bounds, 1.0f);
    graphic.GetMaxScroll(1.0f);
  }
  {
    // Escaped, the same text is all literal: every run keeps the base style
    // (a tag that slipped through would start a bold, a link, a font...).
    CV52::TTextGraphic escaped(CV52::jxEscapeTextMarkup(text), width, 40, flags & ~32u, CV52::str(), 14,
                               CV52::TColor(1, 0.5f, 0, 1), false);
    for (const auto& line : escaped.GetLines())
      for (const CV52::TTextRun& run : line->mRuns)
        if (run.mBold || run.mItalic || run.mUnderline || run.mCursor || run.mFontStackIndex != 0 ||
            !run.mLinkId.empty() || run.mOutlineSize != 0.0f || run.mTabPos != 0 || (run.mSize != 0 && run.mSize != 14))
          __builtin_trap();
    // And the markup the back ends strip leaves no "<" with a ">" after it.
    CV52::str stripped = text;
    CV52::TTextGraphic::stripHTMLTags(stripped);
    const int open = stripped.find('<');
    if (open >= 0 && stripped.find(static_cast<int>('>'), CV52::str::kNoFlags, open) >= 0) __builtin_trap();
  }
  CV52::TEngineServices::Reset();
  return 0;
}
