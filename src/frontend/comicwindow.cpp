/*
 * Lays a comic's pictures side by side as one strip and scrolls it by drag, flick or an automatic
 * run to a panel's stop. Touches come in through the handler and change only the scroll state;
 * OnTaskAnimate then advances mScroll, clamps it, moves the captions and sets the buttons, and
 * Draw shifts each panel by it. mScroll runs from 0 at the start down to -mScrollLimit, while
 * stops are positive distances along the strip, so the two are compared with a sign change. The
 * pictures must be loaded before PostChildrenInit decides between a scrolling strip, a single
 * picture and nothing to show.
 */
#include "frontend/comicwindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/debug.h"
#include "core/display.h"
#include "core/logonce.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/render/renderer.h"
#include "core/task.h"
#include "core/texture/texture.h"
#include "core/window/button.h"
#include "core/window/modal_window.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// The comics' picture counts by number (9 and 10 have none).
constexpr int kComicPictureCounts[16] = {0, 11, 6, 4, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1};
// The two pictures whose panel stop lies 54 design units into the picture.
constexpr const char* kComicShiftedStops[] = {"comics/comic3/comic3_2", "comics/comic1/comic1_4"};
constexpr double kComicStopShift = 54.0;
// Design units: the panels' height, the friction, the flick factor, the
// slowest and fastest flick, the automatic scroll's speed and the band a
// drag may start in.
constexpr double kComicPanelY = 320.0;
constexpr double kComicFriction = 6.0;
constexpr double kComicFlick = 80.0;
// This limit and the next are multiplied by SpeedScale where they are used; the double values of
// this group go through TUnit instead.
constexpr float kComicSlowest = 160.0f;
constexpr float kComicFastest = 4000.0f;
constexpr double kComicAutoSpeed = 2000.0;
constexpr double kComicDragBand = 500.0;

lua_State* ComicScriptState() {
  return CV52::jxWindowScriptState();
}

// The game runs in landscape only: its start lays the display out so.
float ComicScreenWidth() { return static_cast<float>(CV52::THandheldPlatform::GetMaxDeviceDimensions(true).first); }

}  // namespace

// ---------------------------------------------------------------- touches

TComicWindow::TComicTouchHandler::~TComicTouchHandler() = default;

bool TComicWindow::TComicTouchHandler::HandleUncaptured(const CV52::TTouch& touch) {
  if (touch.mPhase != CV52::TTouch::kBegan || !mWindow) return false;
  // A drag in progress keeps its finger: another touch that begins meanwhile is turned down.
  if (mWindow->mDragging || !mWindow->IsEnabled()) return false;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TModalWindow* modal = mWindow->FindParentModal();
  // Only the topmost modal window's comic reacts, so a dialog opened over it does not scroll the
  // strip underneath.
  if (!wm || !modal || modal != wm->GetTopModalWindow()) return false;
  CV52::TPoint p(touch.mX, touch.mY);
  // The band is measured from the window's own top, so the point is converted before the
  // comparison.
  mWindow->ScreenToClient(&p);
  if (p.y > static_cast<int32_t>(TUnit(kComicDragBand))) return false;
  mWindow->OnMouseDown(p);
  return true;
}

bool TComicWindow::TComicTouchHandler::HandleCaptured(const CV52::TTouch& touch) {
  if (!mWindow) return false;
  CV52::TPoint p(touch.mX, touch.mY);
  mWindow->ScreenToClient(&p);
  // A cancelled touch ends like a lifted one. Otherwise mDragging would stay set, and
  // UpdateScrolling does not advance the strip while it is.
  if (touch.mPhase == CV52::TTouch::kMoved)
    mWindow->OnMouseMove(p);
  else if (touch.mPhase == CV52::TTouch::kEnded || touch.mPhase == CV52::TTouch::kCancelled)
    mWindow->OnMouseUp(p);
  return true;
}

// ---------------------------------------------------------------- the window

int TComicWindow::ComicOfName(const str& name) {
  const std::string text = name.get_utf8();
  const std::string prefix = "ComicFlow";
  // Requires at least one character after the prefix, which is what makes reading `digits[0]`
  // below valid.
  if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = text.substr(prefix.size());
  // "ComicFlow12" gives 12, while "ComicFlow03" and "ComicFlow123" give 0. Two digits at most also
  // keep the sum small.
  if (digits.size() > 2 || digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  // A number without pictures counts as no comic, so "ComicFlow9" gives 0 as well.
  return PictureCount(n) > 0 ? n : 0;
}

int TComicWindow::PictureCount(int comic) { return comic >= 1 && comic <= 15 ? kComicPictureCounts[comic] : 0; }

str TComicWindow::CaptionText(const str& text) {
  std::string bytes = text.get_utf8();
  // Bytes of 128 and above belong to other characters: they stay.
  for (char& c : bytes)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return str(("<i>" + bytes + "</i>").c_str());
}

float TComicWindow::SpeedScale() { return CV52::THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale(); }

void TComicWindow::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TComicWindow::TComicWindow() : mTouchHandler(std::make_shared<TComicTouchHandler>(this)) {
  SetFlags(GetFlags() | kOpaque);
}

TComicWindow::~TComicWindow() {
  // The handler unregisters as it goes; nothing may reach this window
  // through it afterwards.
  mTouchHandler->mWindow = nullptr;
  mTouchHandler.reset();
  mPanelStops.clear();
  mCaptionHomes.clear();
  mPanels.clear();
}

// Lists the captions in child order. mCaptionHomes is filled in this order and UpdateTextPositions
// walks the children the same way, so the two match by position.
std::vector<CV52::TText*> TComicWindow::Captions() {
  std::vector<CV52::TText*> captions;
  for (int i = 0; i < GetChildCount(); ++i)
    if (CV52::TText* text = CV52::TWindow::GetCast<CV52::TText>(GetChild(i))) captions.push_back(text);
  return captions;
}

void TComicWindow::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  // 2.
  const int comic = ComicOfName(GetName());
  if (comic) {
    LoadComic(comic);
    // This goes by the table's count, mSinglePicture below by the panels that really loaded. A
    // longer comic with one loaded picture still accepts drags, but its limit of 0 holds it in
    // place.
    if (PictureCount(comic) == 1) mDragEnabled = false;
  }
  // 3.
  for (CV52::TText* caption : Captions()) {
    const CV52::TRect local = caption->GetLocalRect();
    // Homes are recorded before the first animation turn, since from then on a caption's position
    // includes the scroll.
    mCaptionHomes.push_back(CV52::TPoint(local.left, local.top));
    caption->SetText(CaptionText(caption->GetText()));
  }
  // 4.
  if (mPanels.size() == 1) {
    mScrollLimit = 0.0f;
    mSinglePicture = true;
  }
  // Only noted here; the first animation turn acts on it. A window whose name is no comic has no
  // panels either, but is not treated as a failure.
  mNothingToShow = comic && mPanels.empty();
  // 5.
  if (lua_State* L = ComicScriptState()) {
    // The token ties each global to this window's life, so a script calling one after the window
    // is gone reaches nothing.
    const auto token = mLiveness.Token();
    CV52::jxLuaBind(L, kLuaGlobals[0], this, &TComicWindow::ScrollLeft, token);
    CV52::jxLuaBind(L, kLuaGlobals[1], this, &TComicWindow::ScrollRight, token);
    CV52::jxLuaBind(L, kLuaGlobals[2], this, &TComicWindow::ClearComic, token);
    CV52::jxLuaBind(L, kLuaGlobals[3], this, &TComicWindow::SetVenueAndLevel, token);
  } else {
    CV52::jxWriteDbg("TComicWindow: no window script; the comic's Lua globals are not registered");
  }
  StartWindowAnimation(0, CV52::TAnimTask::kRepeatFromNow);
}

void TComicWindow::LoadComic(int comic) {
  if (comic < 1 || comic > 15) return;
  mComic = comic;
  const int count = PictureCount(comic);
  bool lastLoaded = false;
  for (int i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    // Pictures count from 0: comic 3 has four, comic3_0 to comic3_3. Only the last one makes
    // LoadPanel set the scroll limit.
    const bool loaded = LoadPanel(str::getFormatted("comics/comic%d/comic%d_%d", comic, comic, i), last);
    if (last) lastLoaded = loaded;
  }
  // Without its last picture the strip ends with the last one that loaded.
  if (!lastLoaded && !mPanels.empty()) mScrollLimit = std::max(0.0f, mNextPanelX - ComicScreenWidth());
}

bool TComicWindow::LoadPanel(const str& name, bool last) {
  // 1.
  const std::shared_ptr<CV52::TTexture> texture = CV52::TTexture::GetIfPresent(name);
  if (!texture) {
    const str comic = GetName().empty() ? str() : CV52::jxLogExcerpt(GetName()) + ": ";
    CV52::jxWriteDbgOnce(CV52::TTexture::MissingPictureKey(name),
                         str::getFormatted("TComicWindow: %sthe picture %s is missing; the strip goes on without it",
                                           comic, CV52::jxLogExcerpt(name)));
    // Returns before any strip state changes, so the next picture takes the missing one's place
    // without a gap.
    return false;
  }
  // 2.
  std::shared_ptr<CV52::TSprite> panel = CV52::TSprite::Create(0, texture);
  // A stop is normally the panel's left edge, the point that the automatic scroll brings to the
  // left of the screen.
  float stop = mNextPanelX;
  for (const char* shifted : kComicShiftedStops)
    if (name == shifted) stop += static_cast<float>(static_cast<int32_t>(TUnit(kComicStopShift)));
  mPanelStops.push_back(stop);
  // 3. A strip narrower than the screen does not scroll.
  const float w = static_cast<float>(texture->GetWidth()) * CV52::THandheldPlatform::GetDrawScale();
  // With 2000 already laid out, a last panel 900 wide and a screen of 1200, the limit is 1700: the
  // panel's right edge then meets the screen's.
  if (last) mScrollLimit = std::max(0.0f, w + mNextPanelX - ComicScreenWidth());
  // 4.
  panel->mDrawSpec.mMatrix.m[2][0] = mNextPanelX + w / 2.0f;
  panel->mDrawSpec.mMatrix.m[2][1] = static_cast<float>(static_cast<int32_t>(TUnit(kComicPanelY)));
  // Advances after the panel was placed at its middle: from 2000 with a width of 900 the panel
  // sits at 2450 and the next begins at 2900.
  mNextPanelX += w;
  mPanels.push_back(std::move(panel));
  return true;
}

void TComicWindow::ScrollLeft() {
  // Stops ascend, so walking backwards finds the nearest one to the left. With stops 0, 1000 and
  // 2000 and mScroll at -1500, 1000 is chosen and the target is -1000. At the strip's start none
  // qualifies and nothing changes.
  for (auto it = mPanelStops.rbegin(); it != mPanelStops.rend(); ++it) {
    if (*it < -mScroll) {
      mAutoScroll = 1;
      mAutoScrollTarget = -*it;
      // An automatic run takes over from a finger, because UpdateScrolling makes no progress while
      // a drag is on.
      mDragging = false;
      return;
    }
  }
}

void TComicWindow::ScrollRight() {
  // The mirror of ScrollLeft: from -1500 with the same stops, 2000 is the first beyond the
  // position and the target becomes -2000.
  for (float stop : mPanelStops) {
    if (stop > -mScroll) {
      mAutoScroll = 2;
      mAutoScrollTarget = -stop;
      mDragging = false;
      return;
    }
  }
}

void TComicWindow::ClearComic() {
  mPanels.clear();
  mNextPanelX = 0.0f;
}

void TComicWindow::SetVenueAndLevel(int venue, int level) { Utilities::SetVenueAndLevel(venue, level); }

// Keeps mScroll between -mScrollLimit and 0. The speed is dropped at either end, so a flick does
// not go on pushing against the edge.
void TComicWindow::Clamp() {
  if (mScroll > 0.0f) {
    mScroll = 0.0f;
    mVelocity = 0.0f;
  }
  if (mScroll < -mScrollLimit) {
    mScroll = -mScrollLimit;
    mVelocity = 0.0f;
  }
}

void TComicWindow::UpdateScrolling() {
  const uint32_t now = PlatformTime();
  // The first turn has no earlier time to measure from. During a drag the finger moves the strip,
  // and renewing the time keeps the held period out of the first step after release.
  if (mLastUpdate == 0 || mDragging) {
    mLastUpdate = now;
  } else {
    const float dt = static_cast<float>(now - mLastUpdate) / 1000.0f;
    if (mAutoScroll == 0) {
      if (mVelocity != 0.0f) {
        mScroll += dt * mVelocity;
        const float f = static_cast<float>(static_cast<int32_t>(TUnit(kComicFriction)));
        // Friction takes a share of the speed: with f at 6, 0.016 s and a speed of 1000, the strip
        // moves 16 and the speed falls by 96 to 904.
        mVelocity -= dt * mVelocity * f;
        // Such a decay only approaches zero, so a slow strip is stopped outright.
        if (std::fabs(mVelocity) < kComicSlowest * SpeedScale()) mVelocity = 0.0f;
      }
    } else {
      const float v = static_cast<float>(static_cast<int32_t>(TUnit(kComicAutoSpeed)));
      if (mAutoScroll == 2) {
        mScroll -= dt * v;
        // A step can overshoot, so the position is set to the target: from -990 a step of 32 gives
        // -1022, which becomes -1000 for a target of -1000.
        if (mScroll <= mAutoScrollTarget) {
          mScroll = mAutoScrollTarget;
          mAutoScroll = 0;
        }
      } else {
        mScroll += dt * v;
        if (mScroll >= mAutoScrollTarget) {
          mScroll = mAutoScrollTarget;
          mAutoScroll = 0;
        }
      }
    }
    mLastUpdate = now;
  }
  // Clamping comes first so that the captions follow the final position of this turn and not one
  // past the edge.
  Clamp();
  UpdateTextPositions();
}

void TComicWindow::UpdateTextPositions() {
  // Every turn: the children walked in place, nothing allocated.
  size_t i = 0;
  for (int c = 0; c < GetChildCount() && i < mCaptionHomes.size(); ++c) {
    CV52::TText* caption = CV52::TWindow::GetCast<CV52::TText>(GetChild(c));
    if (!caption) continue;
    // The index advances only for text children, which keeps homes and captions paired when other
    // children lie between them.
    const CV52::TPoint& home = mCaptionHomes[i++];
    const int x = static_cast<int>(mScroll + static_cast<float>(home.x));
    // A caption already in place is left alone: moving it redraws the screen.
    const CV52::TRect at = caption->GetLocalRect();
    if (at.left != x || at.top != home.y) caption->SetWindowPos(x, home.y);
  }
}

CV52::TWindow* TComicWindow::NavigationButton(const str& name) {
  // The buttons are looked up among the parent's children, not this window's own; without a parent
  // there are none.
  CV52::TWindow* parent = GetParent();
  return parent ? parent->GetChildWindow(name, -1) : nullptr;
}

void TComicWindow::GoOnWithoutPictures() {
  // Cleared first, so this runs once. If no button is found, later turns animate as usual and the
  // message is not repeated.
  mNothingToShow = false;
  auto* button = CV52::TWindow::GetCast<CV52::TButton>(NavigationButton(mContinueName));
  if (!button) {
    CV52::jxWriteDbg(str::getFormatted("TComicWindow: %s shows none of its %d pictures and has no \"continue\" "
                                       "button to go on with",
                                       CV52::jxLogExcerpt(GetName()), PictureCount(mComic)));
    return;
  }
  CV52::jxWriteDbg(str::getFormatted("TComicWindow: %s shows none of its %d pictures; it goes on as its "
                                     "\"continue\" button would",
                                     CV52::jxLogExcerpt(GetName()), PictureCount(mComic)));
  // The command may take this comic away: nothing of it is touched after.
  button->DoCommand();
}

bool TComicWindow::OnTaskAnimate() {
  if (mNothingToShow) {
    GoOnWithoutPictures();
    // Leaves at once, because the command may have removed this window and its members must not be
    // read again.
    return true;
  }
  CV52::TWindow* previous = NavigationButton(mPreviousName);
  CV52::TWindow* next = NavigationButton(mNextName);
  if (mSinglePicture) {
    // Settled only when both buttons are found, so turns before they exist simply try again;
    // afterwards their flags are left alone.
    if (!mButtonsSettled && previous && next) {
      previous->SetFlags(previous->GetFlags() & ~static_cast<uint32_t>(kEnabled));
      next->SetFlags(next->GetFlags() & ~static_cast<uint32_t>(kEnabled));
      mButtonsSettled = true;
    }
  } else if (previous && next) {
    auto show = [](CV52::TWindow* w, bool shown) {
      // Flags are written only on a change, as this runs every turn.
      if (w->IsVisible() != shown)
        w->SetFlags(shown ? (w->GetFlags() | kVisible) : (w->GetFlags() & ~static_cast<uint32_t>(kVisible)));
    };
    if (mScroll >= 0.0f) {
      show(previous, false);
      show(next, true);
    } else {
      show(previous, true);
      // With a limit of 1700, "next" shows at -1699 and disappears at -1700.
      show(next, -mScroll < mScrollLimit);
    }
  }
  // Runs after the buttons are set, so they reflect the position the previous turn ended with.
  UpdateScrolling();
  return true;
}

bool TComicWindow::OnMouseDown(const CV52::TPoint& point) {
  (void)point;
  if (!mDragEnabled) return true;
  // A press stops a flick or an automatic run, but the drag starts only with the first move. That
  // move merely records the finger's place, so the strip does not jump.
  mDragging = false;
  mVelocity = 0.0f;
  mAutoScroll = 0;
  mAutoScrollTarget = 0.0f;
  return true;
}

bool TComicWindow::OnMouseMove(const CV52::TPoint& point) {
  if (!mDragEnabled) return true;
  if (mDragging) {
    const float dx = static_cast<float>(point.x - mLastTouchX);
    mScroll += dx;
    float v = dx * static_cast<float>(static_cast<int32_t>(TUnit(kComicFlick)));
    const float most = kComicFastest * SpeedScale();
    // With a flick factor of 80 and a speed scale of 1, a move of 10 gives 800, one of 60 gives
    // 4800 and is cut to 4000, and one of 1 gives 80, which counts as standing still.
    if (v > most) v = most;
    if (v < -most) v = -most;
    if (std::fabs(v) < kComicSlowest * SpeedScale()) v = 0.0f;
    mVelocity = v;
  } else {
    mDragging = true;
  }
  mLastTouchX = point.x;
  mLastTouchY = point.y;
  return true;
}

bool TComicWindow::OnMouseUp(const CV52::TPoint& point) {
  (void)point;
  if (!mDragEnabled) return true;
  // The speed of the last move is kept, and UpdateScrolling carries the strip on with it; this is
  // the flick.
  mDragging = false;
  return true;
}

void TComicWindow::Draw() {
  CV52::TBegin2d pass;
  if (!pass.IsStarted()) return;
  // Each panel as TSprite::DrawDevice draws it under a state moved by the
  // scroll: that state is a pure translation, so composing with it moves
  // the panel's own place, with no matrix product per panel.
  const CV52::TDrawSpec parent(CV52::TVec2(mScroll, 0.0f), 1.0f, 1.0f, 0);
  CV52::TDisplay* display = CV52::TDisplay::GetInstance();
  const float scale = display ? display->GetSpriteDrawScale() : 1.0f;
  for (const std::shared_ptr<CV52::TSprite>& panel : mPanels) {
    if (!panel->mVisible) continue;
    // Works on a copy: adding the scroll to the panel's own state would accumulate from frame to
    // frame.
    CV52::TDrawSpec spec = panel->mDrawSpec;
    spec.mMatrix.m[2][0] += mScroll;
    if (spec.mBlendMode == -1) spec.mBlendMode = parent.mBlendMode;
    // Scaling comes after the scroll is added, so the panel's place and the scroll are scaled
    // alike.
    spec.mMatrix.Scale(scale);
    panel->DrawSprite(spec);
  }
}
