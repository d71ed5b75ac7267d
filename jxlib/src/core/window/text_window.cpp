#include "core/window/text_window.h"

#include <algorithm>
#include <cmath>

#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/stringtable.h"
#include "core/outside_number.h"
#include "core/text/text_graphic.h"
#include "core/text/text_state.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_style.h"

namespace CV52 {

namespace {

bool IsNumberText(const str& text) {
  const char* s = text.get_utf8();
  for (int i = 0; i < text.bytes(); ++i) {
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

// What a text window shows when its style says nothing.
constexpr int32_t kTextDefaultSize = 16;
const TColor kTextDefaultColour(0, 1, 0, 1);

}  // namespace

struct TText::SDeferredText {
  str mText;
  uint32_t mFlags = 0;
  str mFont;
  uint32_t mSize = 0;
  TColor mColour;
  int mPadding = 0;
};

TText::TText() = default;

TText::~TText() = default;

str TText::TranslateLabel(const str& label) {
  TWindowManager* wm = TWindowManager::GetInstance();
  if (label.empty() || !wm || !wm->IsStringTableEnabled()) return label;
  if (label.find(str("#"), str::kAnchored, 0) == 0) return label.substr(1);
  if (IsNumberText(label)) return label;
  TStringTable* table = TEngineServices::Get().mStringTable.Get();
  if (!table) {
    jxWriteDbg(str::getFormatted("TText: no string table for label \"%s\"; shown as it is", label));
    return label;
  }
  return table->GetString(label);
}

void TText::Init(TWindowStyle& style) {
  const str name = style.GetString(str("name"), str());
  const str label = TranslateLabel(style.GetString(str("label"), str()));
  str font(TTextGraphic::kDefaultFontName);
  int32_t size = kTextDefaultSize;
  TColor colour = kTextDefaultColour;
  if (std::unique_ptr<TLuaTable> table{style.GetTable(str("font"))}) {
    font = table->GetString(1.0, font);
    // A size the text system cannot draw keeps the default; 0 asks for the
    // small size.
    const str what = str::getFormatted("Style \"font\" size of \"%s\"", name.substr(0, 64));
    size = TWindowStyle::CheckInt(table->GetNumber(2.0, size), what.get_utf8(), kTextDefaultSize, 0,
                                  TTextState::kMaxFontSize,
                                  TWindowStyle::kRefuse);
    colour = table->GetColor(3.0, colour);
  }
  if (size == 0) size = 12;
  // The flags are the alignment, wrapping and shrinking bits; a word with
  // any other bit is refused whole.
  const int32_t kAllFlags = 63;
  const int32_t defflags = style.GetInt(str("defflags"), 0, 0, kAllFlags, TWindowStyle::kRefuse);
  uint32_t flags = static_cast<uint32_t>(style.GetInt(str("flags"), defflags, 0, kAllFlags, TWindowStyle::kRefuse));
  // Extra pixels between lines, a few in practice; every line adds them, so
  // they stay far from what would overflow the layout's sums.
  const int padding = style.GetInt(str("padding"), 0, -4096, 4096);
  // Degrees; ten turns either way is more than any content turns a text.
  const float rotation =
      static_cast<float>(style.GetNumberIn(str("rotation"), 0, -3600, 3600, TWindowStyle::kRefuse));
  int originX = style.GetInt(str("rotationOriginX"), 0, -kStyleNumberLimit, kStyleNumberLimit);
  int originY = style.GetInt(str("rotationOriginY"), 0, -kStyleNumberLimit, kStyleNumberLimit);
  const uint32_t rotationAlign =
      static_cast<uint32_t>(style.GetInt(str("rotationAlign"), 0, 0, 15, TWindowStyle::kRefuse));
  const bool autoshrink = style.GetBool(str("autoshrink"), (flags & TTextGraphic::kAutoShrink) != 0);

  TWindow::Init(style);

  const int w = GetWindowWidth();
  const int h = GetWindowHeight();
  if (autoshrink) flags |= TTextGraphic::kAutoShrink;
  if (w <= 0 || h <= 0) {
    // The label of a button whose pictures are missing (already named): the
    // button sizes itself to this text, then lays it out.
    TButton* button = TWindow::GetCast<TButton>(GetParent());
    if (button && button->AwaitsCaptionSize() && rotation == 0) {
      mDeferred.reset(new SDeferredText{label, flags, font, static_cast<uint32_t>(size), colour, padding});
      return;
    }
    jxWriteDbg(str::getFormatted("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
                                 jxLogExcerpt(name), jxLogExcerpt(label)));
    return;
  }
  if (!Create(label, static_cast<unsigned>(w), static_cast<unsigned>(h), flags, font, static_cast<unsigned>(size),
              colour))
    return;
  mGraphic->SetLinePadding(padding);
  if (rotation != 0) {
    int width = w;
    int height = h;
    FixSize(&originX, &width, &TWindow::GetWindowWidth, (rotationAlign & 1) != 0, (rotationAlign & 2) != 0);
    FixSize(&originY, &height, &TWindow::GetWindowHeight, (rotationAlign & 4) != 0, (rotationAlign & 8) != 0);
    mGraphic->SetRotation(rotation, static_cast<uint32_t>(-originX), static_cast<uint32_t>(-originY));
  }
}

void TText::DeferText(const str& text) {
  mDeferred.reset(new SDeferredText{text, 0, str(TTextGraphic::kDefaultFontName),
                                    static_cast<uint32_t>(kTextDefaultSize), kTextDefaultColour, 0});
}

bool TText::GetDeferredTextSize(unsigned* width, unsigned* height) const {
  if (!mDeferred) return false;
  const SDeferredText& d = *mDeferred;
  // Laid out unaligned and unwrapped in a box wider than any label, by the
  // same line layout the text is drawn with; the extent of what is drawn.
  const uint32_t kProbeWidth = 1u << 14;
  const uint32_t flags = TTextGraphic::kNoWrap;
  TTextGraphic probe(d.mText, kProbeWidth, d.mSize, flags, d.mFont, d.mSize, d.mColour, false);
  probe.SetLinePadding(d.mPadding);
  TRect bounds;
  probe.GetTextBounds(&bounds, 1.0f);
  // The right edge falls on a fraction of a pixel: a pixel more.
  const int64_t w = static_cast<int64_t>(bounds.right) - bounds.left + 1;
  const int64_t h = static_cast<int64_t>(bounds.bottom) - bounds.top;
  *width = static_cast<unsigned>(std::clamp<int64_t>(w, 1, kStyleNumberLimit));
  *height = static_cast<unsigned>(std::clamp<int64_t>(h, 1, kStyleNumberLimit));
  return true;
}

bool TText::CreateDeferred(unsigned width, unsigned height, bool noWrap) {
  if (!mDeferred) return false;
  const std::unique_ptr<SDeferredText> d = std::move(mDeferred);
  const uint32_t flags = noWrap ? (d->mFlags | TTextGraphic::kNoWrap) : d->mFlags;
  if (!Create(d->mText, width, height, flags, d->mFont, d->mSize, d->mColour)) return false;
  mGraphic->SetLinePadding(d->mPadding);
  return true;
}

bool TText::Create(const str& text, unsigned width, unsigned height, unsigned flags, str font, unsigned size,
                   const TColor& colour) {
  if (width == 0 || height == 0) return false;
  mGraphic.reset(TTextGraphic::Create(text, width, height, flags, font, size, colour, true));
  SetWindowSize(width, height);
  SetText(text);
  return mGraphic != nullptr;
}

void TText::SetText(const str& text) {
  if (!mGraphic || text == mGraphic->GetText()) return;
  if (!mGraphic->GetText().empty()) TWindowManager::InvalidateCurrent();
  mGraphic->SetText(text);
}

str TText::GetText() { return mGraphic ? mGraphic->GetText() : str(); }

void TText::SetScroll(float fraction, float) {
  if (!mGraphic) return;
  const float v = (static_cast<float>(mGraphic->GetMaxScroll(mScale)) + mScrollMargin) * fraction;
  // Compared with the line count rather than the current scroll: a value
  // equal to the line count is not applied.
  if (v != static_cast<float>(mGraphic->GetLineCount())) {
    mGraphic->mScroll = v;
    TWindowManager::InvalidateCurrent();
  }
}

void TText::Draw() {
  if (!mGraphic) return;
  TBegin2d pass;
  if (!pass.IsStarted()) return;
  mGraphic->Draw(TVec2(0.0f, 0.0f), static_cast<uint32_t>(GetWindowHeight()), mScale, mAlpha, nullptr);
}

bool TText::OnMouseDown(const TPoint& point) {
  if (!mGraphic) return false;
  mPressedLink = mGraphic->Pick(point);
  return !mPressedLink.empty();
}

bool TText::OnMouseMove(const TPoint& point) {
  if (!mGraphic) return false;
  const bool changed = mGraphic->Rollover(&point);
  TWindowManager::InvalidateCurrent();
  SetMouseListen(changed);
  return changed;
}

bool TText::OnMouseLeave() {
  if (mGraphic) {
    mGraphic->Rollover(nullptr);
    TWindowManager::InvalidateCurrent();
  }
  SetMouseListen(false);
  return true;
}

bool TText::OnMouseUp(const TPoint& point) {
  if (mPressedLink.empty()) return false;
  const str link = mPressedLink;
  mPressedLink = str();
  if (!mGraphic || mGraphic->Pick(point) != link) return true;
  TModalWindow* modal = FindParentModal();
  TWindow* window = modal ? modal->GetChildWindow(link, -1) : nullptr;
  if (!window) {
    jxWriteDbg(str::getFormatted("ERROR: Command window %s not found", jxLogExcerpt(link)));
  } else if (TButton* button = TWindow::GetCast<TButton>(window)) {
    button->DoCommand();
  } else {
    jxWriteDbg(str::getFormatted("ERROR: Command window %s not a derived class of TButton",
                                 jxLogExcerpt(link)));
  }
  return true;
}

}  // namespace CV52
