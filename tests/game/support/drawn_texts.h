// Every text a frame of the game shows, where it is drawn: a census of the
// screens the window manager draws (the modal windows from the topmost one
// that covers the screen upwards, as the window manager's draw walks them)
// and of the texts the game's own windows draw themselves (the level's
// sprite tree, its notification and its text effects, the credits' roll,
// the venue map's titles). For each text the laid-out lines the engine's
// text layout made are placed where the draw puts them: the census answers
// the extent of the lines that are drawn (the ink: their glyphs' band from
// the font's ascent to its descent, as wide as the layout measured them),
// the box the text was laid out in, what the windows around it let
// through, and whether lines were left out because the box has no room for
// them.
//
// Taken right after a frame is drawn (the sprites keep the boxes of their
// last draw). Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/math.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/text/text_graphic.h"
#include "core/text/mvec_font.h"
#include "core/text/text_layout.h"
#include "core/text/text_sprite.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window.h"
#include "core/window/window_manager.h"
#include "frontend/cakevenue.h"
#include "frontend/credits.h"
#include "frontend/metamap.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/fx/texteffect.h"
#include "gameplay/gamelevel.h"
#include "gameplay/hintbox.h"
#include "gameplay/loadingbox.h"
#include "gameplay/unit.h"
#include "gameplay/weddingtext.h"

namespace leveltest {

struct SDrawnText {
  // Where it comes from: the window path ("outro/panel/level_caption") or
  // the level's part ("level/sprite", "level/notification", ...).
  std::string where;
  // The text as laid out, markup stripped.
  std::string text;
  // Device pixels: the box the text is laid out in, the lines drawn, and
  // the part of the screen the windows around it let through.
  CV52::TRect box;
  CV52::TRect ink;
  CV52::TRect clip;
  // Lines the box had no room for (not drawn at all), and whether a line
  // is wider than the box.
  int linesLeftOut = 0;
  bool wider = false;
  // A roll that scrolls through its band: only the band shows it.
  bool rolls = false;
  // The colour of its first drawn line's first characters, and whether an
  // outline rings the glyphs of that line (which then stand out on any
  // ground).
  CV52::TColor colour;
  bool outlined = false;
  // The window that draws it (its own text window, or the window whose
  // drawing draws it) and its place in the frame's drawing order.
  const CV52::TWindow* owner = nullptr;
  int order = 0;
};

// A window (a button, say) drawn in the frame: its place on the screen (as
// far as the windows around it show it) and in the drawing order.
struct SDrawnButton {
  std::string where;
  CV52::TRect rect;
  const CV52::TWindow* window = nullptr;
  int order = 0;
};

class TDrawnTextCensus {
 public:
  TDrawnTextCensus(int width, int height) : mScreen(0, 0, width, height) {}

  // The texts of the frame the window manager draws now.
  std::vector<SDrawnText> Take(CV52::TWindowManager* wm) {
    mTexts.clear();
    mButtons.clear();
    mWindows.clear();
    mOrder = 0;
    const std::vector<CV52::TModalWindow*>& stack = wm->GetModalStack();
    size_t start = 0;
    if (CV52::TScreen* root = wm->GetScreen()) {
      CV52::TRect whole;
      root->GetWindowRect(&whole);
      for (size_t i = stack.size(); i-- > 0;) {
        CV52::TModalWindow* m = stack[i];
        if (!m || !(m->GetFlags() & CV52::TWindow::kOpaque)) continue;
        CV52::TRect r;
        m->GetWindowRect(&r);
        if (r.left <= whole.left && r.top <= whole.top && r.right >= whole.right && r.bottom >= whole.bottom) {
          start = i;
          break;
        }
      }
    }
    for (size_t i = start; i < stack.size(); ++i)
      if (stack[i]) Window(stack[i], mScreen, stack[i]->GetName().get_utf8());
    return mTexts;
  }

  // The lines of `graphic` drawn with the top-left of its box at (x, y),
  // `scale` and `visibleHeight` as its draw gets them; null or a text that
  // draws nothing adds nothing.
  void Graphic(const CV52::TTextGraphic* graphic, float x, float y, float scale, float visibleHeight,
               const CV52::TRect& clip, const std::string& where) {
    if (!graphic || scale <= 0.0f || graphic->DrawsNothing()) return;
    SDrawnText t;
    t.where = where;
    t.text = Plain(graphic->GetText().get_utf8());
    t.colour = graphic->GetColor();
    t.owner = mOwner;
    t.order = mOrder;
    t.box = CV52::TRect(static_cast<int32_t>(x), static_cast<int32_t>(y),
                        static_cast<int32_t>(x + static_cast<float>(graphic->GetWidth())),
                        static_cast<int32_t>(y + visibleHeight));
    t.clip = clip;
    // As the text graphic's draw walks its lines.
    const float scroll = std::max(0.0f, graphic->mScroll);
    const size_t first = static_cast<size_t>(scroll);
    const float lineHeight = static_cast<float>(graphic->GetLineHeight());
    const float originY = y - scale * lineHeight * (scroll - static_cast<float>(first));
    float lineTop = static_cast<float>(graphic->GetLayoutBounds().top) / scale + graphic->GetVerticalOffset();
    bool any = false;
    float left = 0, right = 0, top = 0, bottom = 0;
    const std::vector<std::shared_ptr<CV52::TTextLine>>& lines = graphic->GetLines();
    for (size_t i = first; i < lines.size(); ++i) {
      const CV52::TTextLine& line = *lines[i];
      const float lineBottom = (lineTop + lineHeight) * scale;
      if (!line.mRuns.empty()) {
        const float x0 = x + static_cast<float>(line.mX) +
                         scale * (line.mXFraction + static_cast<float>(line.mRuns.front().mStartX));
        const float x1 = x + static_cast<float>(line.mX) +
                         scale * (line.mXFraction + static_cast<float>(line.mRuns.back().mEndX));
        if (x1 > x0 + 0.5f) {
          if (!any && t.linesLeftOut == 0) {
            // The first run that holds characters (a tag's run holds
            // none); an outline anywhere in the line counts.
            for (const CV52::TTextRun& run : line.mRuns)
              if (run.mEndX > run.mStartX) {
                t.colour = run.mColor;
                break;
              }
            for (const CV52::TTextRun& run : line.mRuns) t.outlined = t.outlined || run.mOutlineSize > 0.0f;
          }
          if (lineBottom > visibleHeight || lineBottom < 0.0f) {
            ++t.linesLeftOut;
          } else {
            // The glyphs' band of the line: the font's ascent to its
            // descent, without the leading above and below them.
            int32_t size = 0;
            for (const CV52::TTextRun& run : line.mRuns) size = std::max(size, run.mSize);
            const float band = static_cast<float>(size), outline = 2.0f * line.mMaxOutline;
            const float y0 = originY + scale * (lineTop + CV52::TMvecFont::kLSTop * band);
            const float y1 = originY + scale * (lineTop + (1.0f - CV52::TMvecFont::kLSBottom) * band + outline);
            if (!any) {
              left = x0, right = x1, top = y0, bottom = y1;
              any = true;
            } else {
              left = std::min(left, x0), right = std::max(right, x1);
              top = std::min(top, y0), bottom = std::max(bottom, y1);
            }
          }
        }
      }
      lineTop += static_cast<float>(line.mHeight + graphic->GetLinePadding());
    }
    if (!any && t.linesLeftOut == 0) return;
    t.ink = CV52::TRect(static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(std::floor(top)),
                        static_cast<int32_t>(std::ceil(right)), static_cast<int32_t>(std::ceil(bottom)));
    // A pixel of slack: the layout sets the first glyph's ink half a pixel in.
    t.wider = any && (left < static_cast<float>(t.box.left) - 1.0f || right > static_cast<float>(t.box.right) + 1.0f);
    mTexts.push_back(t);
  }

 private:
  static std::string Plain(const std::string& marked) {
    std::string out;
    bool inTag = false;
    for (const char c : marked) {
      if (c == '<') inTag = true;
      if (!inTag) out += c == '\n' ? ' ' : c;
      if (c == '>') inTag = false;
    }
    return out;
  }

  static std::string Name(const CV52::TWindow* w) { return w->GetName().get_utf8(); }

  void Window(CV52::TWindow* w, const CV52::TRect& clipIn, const std::string& path) {
    if (!w->IsVisible()) return;
    const CV52::TRect device = w->GetDeviceWindowRect();
    CV52::TRect clip;
    clip.Intersect(clipIn, device);
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    ++mOrder;
    mOwner = w;
    if (CV52::TWindow::GetCast<CV52::TButton>(w)) mButtons.push_back({path, clip, w, mOrder});
    mWindows.push_back({path, clip, w, mOrder});
    if (CV52::TText* text = CV52::TWindow::GetCast<CV52::TText>(w))
      Graphic(text->GetGraphic(), static_cast<float>(device.left), static_cast<float>(device.top), 1.0f,
              static_cast<float>(device.bottom - device.top), clip, path);
    if (TGameLevel* level = CV52::TWindow::GetCast<TGameLevel>(w)) Level(*level);
    if (TCredits* credits = CV52::TWindow::GetCast<TCredits>(w)) Credits(*credits, device, path);
    if (TMetaMap* map = CV52::TWindow::GetCast<TMetaMap>(w)) Map(*map, path);
    // Back to front, as the draw walks them; modal children are layers of
    // their own.
    for (int i = w->GetChildCount(); i-- > 0;) {
      CV52::TWindow* child = w->GetChild(i);
      if (!child || child->IsModal()) continue;
      const std::string name = Name(child);
      Window(child, clip, name == "label" || name.empty() ? path + "/" + name : Name(w) + "/" + name);
    }
  }

  // The sprites of a tree drawn under `parent`, down every level.
  void Sprites(const std::shared_ptr<CV52::TSprite>& sprite, const CV52::TDrawSpec& parent, const std::string& where) {
    if (!sprite || !sprite->mVisible) return;
    const CV52::TDrawSpec spec = sprite->mDrawSpec.GetRelative(parent);
    if (spec.mAlpha <= 0.0f) return;
    const CV52::TMat3& m = spec.mMatrix;
    const float scale = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]);
    if (TWeddingText* text = dynamic_cast<TWeddingText*>(sprite.get())) {
      const CV52::TRect& r = text->mTextRect;
      Graphic(text->GetTextGraphic(), static_cast<float>(r.left), static_cast<float>(r.top), scale,
              static_cast<float>(r.bottom - r.top), mScreen, where + "/" + SpriteName(*sprite));
    } else if (CV52::TTextSprite* plain = dynamic_cast<CV52::TTextSprite*>(sprite.get())) {
      const CV52::TVec2& anchor = plain->GetAnchor();
      Graphic(plain->GetTextGraphic(), m.m[2][0] - anchor.x, m.m[2][1] - anchor.y, scale,
              static_cast<float>(plain->GetBoxHeight()) * scale, mScreen, where + "/" + SpriteName(*sprite));
    }
    for (const std::shared_ptr<CV52::TSprite>& child : sprite->mChildren) Sprites(child, spec, where);
  }
  // The kinds of the text's parent and of the text, and its name when it
  // has one: "TStatusWidget/TLevelDisplay", "TMovingParticle/TWeddingText"
  // (a pop-up).
  static std::string SpriteName(const CV52::TSprite& sprite) {
    const std::string name = sprite.mName.get_utf8();
    return std::string(sprite.mParent ? sprite.mParent->GetTypeName() : "") + "/" + sprite.GetTypeName() +
           (name.empty() ? "" : "/" + name);
  }

  void Level(TGameLevel& level) {
    const int w = mScreen.right, h = mScreen.bottom;
    const CV52::TDrawSpec screen(CV52::TVec2(static_cast<float>(w / 2), static_cast<float>(h / 2)), 1.0f, 1.0f, 0);
    if (level.mLoadingBox) Sprites(level.mLoadingBox, screen, "level/loading");
    if (level.GetGameMode() == TGameLevel::GM_LOADING) return;
    Sprites(level.mRootSprite, screen, "level");
    if (level.mTutorial.GetTextBox()) Sprites(level.mTutorial.GetTextBox(), CV52::TDrawSpec(), "level/tutorial");
    if (level.mNotificationTime >= 1 && level.GetNotificationText()) {
      // As the level's draw places it: rising over its time, centred.
      const float a = 1.0f - static_cast<float>(level.mNotificationTime) /
                                 static_cast<float>(TGameLevel::kNotificationTime);
      const int32_t halfHeight = TUnit(280) / 2;
      const float rise = a * static_cast<float>(static_cast<int32_t>(TUnit(100)));
      const float drop = static_cast<float>(static_cast<int32_t>(TUnit(60)));
      const int32_t top = static_cast<int32_t>(static_cast<float>(h / 2 - halfHeight) - rise + drop);
      const int32_t bottom = static_cast<int32_t>(static_cast<float>(h / 2 + halfHeight) - rise + drop);
      Graphic(level.GetNotificationText(), static_cast<float>(w / 2 - TUnit(500) / 2), static_cast<float>(top), 1.0f,
              static_cast<float>(bottom - top), mScreen, "level/notification");
    }
    TSpecialEffectsManager& effects = level.GetEffects();
    for (int32_t id = 0, last = TSpecialEffectsManager::GetID(); id < last && effects.GetCount() > 0; ++id) {
      const TTextSpecialEffect* effect = dynamic_cast<const TTextSpecialEffect*>(effects.GetSpecialEffect(id));
      if (!effect || !effect->mTextGraphic) continue;
      // As the text effect draws: a box of 800 x 600 units centred on its
      // point, the text grown from its start scale to its end scale.
      const float d = effect->mDuration, left = effect->mTimeLeft;
      if (d > 0.0f && left <= 0.0f) continue;
      const float remaining = d == 0.0f ? 1.0f : left / d;
      const float s = effect->mEndScale - (effect->mEndScale - effect->mStartScale) * remaining;
      CV52::TVec2 point = effect->mPos;
      if (effect->mUseOffset) point = CV52::TVec2(point.x + effect->mOffset.x, point.y + effect->mOffset.y);
      const int32_t boxLeft = static_cast<int32_t>(point.x - static_cast<float>(static_cast<int32_t>(TUnit(400))));
      const int32_t boxTop = static_cast<int32_t>(point.y - static_cast<float>(static_cast<int32_t>(TUnit(300))));
      Graphic(effect->mTextGraphic.get(), static_cast<float>(boxLeft), static_cast<float>(boxTop), s,
              static_cast<float>(static_cast<int32_t>(TUnit(600))), mScreen, "level/effect");
    }
  }

  void Credits(TCredits& credits, const CV52::TRect& device, const std::string& path) {
    if (!credits.mText) return;
    // The roll draws in its band, the band's top twice over from the top
    // of the band's viewport.
    const float top = TCredits::BandTop();
    const CV52::TRect band(0, static_cast<int32_t>(top), device.right - device.left,
                           static_cast<int32_t>(TCredits::BandBottom()));
    CV52::TRect clip;
    clip.Intersect(band, mScreen);
    const int32_t centre = mScreen.right / 2;
    const size_t before = mTexts.size();
    Graphic(credits.mText.get(), static_cast<float>(centre - static_cast<int32_t>(TUnit(TCredits::kHalfWidth))),
            2.0f * top, 1.0f, static_cast<float>(static_cast<int32_t>(TUnit(TCredits::kBandHeight))), clip,
            path + "/roll");
    // A roll: what its band does not show now is still to come.
    if (mTexts.size() > before) {
      SDrawnText& roll = mTexts.back();
      roll.rolls = true;
      roll.linesLeftOut = 0;
      roll.ink.Intersect(roll.ink, clip);
    }
  }

  void Map(TMetaMap& map, const std::string& path) {
    for (const TCakeVenue& venue : map.mVenues) {
      if (!venue.mTitleText) continue;
      Graphic(venue.mTitleText.get(), venue.mX + static_cast<float>(static_cast<int32_t>(TUnit(-200))),
              venue.mInitY + static_cast<float>(static_cast<int32_t>(TUnit(170))), 1.0f, 200.0f, mScreen,
              path + "/venue" + std::to_string(venue.mVenueId));
    }
  }

  CV52::TRect mScreen;
  std::vector<SDrawnText> mTexts;
  std::vector<SDrawnButton> mButtons;
  std::vector<SDrawnButton> mWindows;
  const CV52::TWindow* mOwner = nullptr;
  int mOrder = 0;

 public:
  // The buttons of the frame the last Take measured.
  const std::vector<SDrawnButton>& Buttons() const { return mButtons; }
  // Every window the last Take walked (the buttons too), with its place on
  // the screen and in the drawing order.
  const std::vector<SDrawnButton>& Windows() const { return mWindows; }
};

}  // namespace leveltest
