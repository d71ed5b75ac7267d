/*
 * Shows a horizontal strip of venue cakes that the player drags, flings and taps to open a venue's
 * levels. A slot stands at its mInitX plus mScroll, so it sits on the anchor when mScroll equals
 * mAnchorX - mInitX. The touch handlers set the scroll, the velocity or an automatic target, and
 * OnTaskAnimate carries the motion on. mAutoState names that motion: 0 is free, 1 raises mScroll,
 * 2 lowers it, 3 waits. Venue choice and progress are kept in the settings, and Lua reaches the
 * map last made through bound globals.
 */
#include "frontend/metamap.h"

#include <cmath>

#include "app/settings.h"
#include "base/debug.h"
#include "base/str.h"
#include "compat/cv40/shims.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/sprite/sprite.h"
#include "core/texture/texture.h"
#include "core/window/lua_modules.h"
#include "core/window/modal_window.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_types.h"
#include "frontend/musicmanager.h"
#include "core/window/window_script.h"
#include "gameplay/fx/effect.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "gameplay/weddingstateanim.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/utilities/uiutilities.h"
#include "mobile/utilities/unitscale.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// What outlives one map: the map last made, whether the notice of an
// application too old was queued, and the platform time of the last blink.
struct SMetaMapProcessState {
  // Not owned: the constructor sets it, and the destructor clears it if it still points to the map
  // going away.
  TMetaMap* mInstance = nullptr;
  bool mDidWarnUserAppTooOld = false;
  // 0 means no blink yet, in which case the first start is not backdated.
  uint32_t sLastBlink = 0;

  static SMetaMapProcessState& Get() {
    return CV52::TEngineServices::Get().mProcessState.Get<SMetaMapProcessState>();
  }
};

constexpr const char* kMetaMapModule = "metamap";
// The destructor unbinds by this list, so a name added in BindGlobals must be added here too or it
// stays bound after the map has gone.
constexpr const char* kMetaMapGlobals[] = {"SetSelectedVenue", "SetSelectedLevel",      "EnableAllLevels",
                                           "ClearMetaMap",     "InitLayout",            "ScrollToFeaturedVenue",
                                           "GetFeaturedVenue"};
// The comic of level 1 of venues 6 to 15.
constexpr int kMetaMapComics[] = {4, 5, 6, 7, 8, 11, 12, 13, 14, 15};
// Before SpeedScale, this is both the pace of automatic scrolling and the speed at which a fling
// ends and a slot is sought.
constexpr float kMetaMapBaseSpeed = 700.0f;

}  // namespace

TMetaMap* TMetaMap::GetInstance() { return SMetaMapProcessState::Get().mInstance; }

bool TMetaMap::DidWarnUserAppTooOld() { return SMetaMapProcessState::Get().mDidWarnUserAppTooOld; }

// Scales speeds to the device: a device scale of 2 over a logical unit scale of 1 doubles the base
// speed from 700 to 1400.
float TMetaMap::SpeedScale() {
  return CV52::THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale();
}

void TMetaMap::RegisterWindowType() { CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId()); }

TMetaMap::TMetaMap() {
  TSettings* settings = TSettings::GetInstance();
  // Progress kept by an earlier version: every venue before the last one
  // played is finished, the last one reached to its last level.
  if (settings && !settings->GetConvertedUserLevelProgressFromPreviousVersion()) {
    int last = settings->GetLastVenue();
    // A damaged value would otherwise write a preference per venue number.
    if (last < 1) last = 1;
    if (last > kNumVenues) last = kNumVenues;
    const int lastLevel = settings->GetLastLevel();
    // For example, last venue 4 and last level 6 give venues 1 to 3 level 9 and venue 4 level 6.
    // UnlockVenue has to come before the level is written, because it resets the level of a venue
    // it opens to 0.
    for (int v = 1; v < last; ++v) {
      UnlockVenue(v);
      settings->SetLastLevelReachedForVenue(v, 9);
    }
    UnlockVenue(last);
    settings->SetLastLevelReachedForVenue(last, lastLevel);
    // Keeps the conversion from running again and overwriting progress made since.
    settings->SetConvertedUserLevelProgressFromPreviousVersion(true);
  }
  for (TCakeVenue& slot : mVenues) slot.mCakeSprite->SetVisible(false);
  if (settings)
    for (int v = 2; v <= kNumVenues; ++v)
      if (settings->GetVenueLocked(v) == -1) settings->SetVenueLocked(v, true);
  // Must precede the registration of the module below, whose BindGlobals finds the map through
  // this pointer.
  SMetaMapProcessState::Get().mInstance = this;

  mHeroineSprite = CV52::TSprite::Create(0, CV52::TTexture::Get(str("mainmenu/brisel")));
  TCakeVenue::PlaceSprite(*mHeroineSprite, static_cast<float>(TUnit(138)), static_cast<float>(TUnit(468)));
  mBlinkAnim = TWeddingStateAnim::Create(0);
  mBlinkAnim->AddState(str("assets/mainmenu/mainmenu_blink.xml"));
  mBlinkAnim->SetSpritePos(static_cast<float>(TUnit(82)), static_cast<float>(TUnit(290)), -1);
  mBlinkAnim->mUseAnimScript = true;
  mBlinkAnim->SetVisible(false);
  mFireworks = CV40::TSound_Get(str("assets/audio/sfx/fireworks"), true, 0);
  mClickSound = CV40::TSound_Get(str("audio/sfx/dialog_click"), true, 0);

  CV52::TLuaModules::Get().Register(str(kMetaMapModule), &TMetaMap::BindGlobals);
  if (CV52::TEventManager* events = CV52::TEventManager::GetInstance())
    events->RegisterEventHandler(this, kAppTooOldEvent);
  if (TPromotionalNetwork* promo = TPromotionalNetwork::GetInstance()) promo->SafeToCommitFiles();
}

TMetaMap::~TMetaMap() {
  if (CV52::TEventManager* events = CV52::TEventManager::GetInstance())
    events->UnregisterEventHandler(this, kAppTooOldEvent);
  // The token limits this to names still bound to this map; those a newer map has bound again
  // stay.
  if (lua_State* L = CV52::jxWindowScriptState())
    for (const char* name : kMetaMapGlobals) CV52::jxLuaUnbindIfBoundTo(L, name, mLiveness.Token());
  ClearMetaMap();
  SMetaMapProcessState& state = SMetaMapProcessState::Get();
  // A map made before this one went keeps the globals and the module.
  if (state.mInstance == this) {
    state.mInstance = nullptr;
    CV52::TLuaModules::Get().Unregister(str(kMetaMapModule));
  }
}

void TMetaMap::BindGlobals(CV52::TWindowScript& script) {
  TMetaMap* map = GetInstance();
  lua_State* L = script.GetOwnState();
  if (!map || !L) return;
  // Ties the bindings to the map's lifetime, as the script's state may outlive the map.
  const std::shared_ptr<const bool> alive = map->mLiveness.Token();
  using CV52::jxLuaBind;
  jxLuaBind(L, "SetSelectedVenue", map, &TMetaMap::SetSelectedVenue, alive);
  jxLuaBind(L, "SetSelectedLevel", map, &TMetaMap::SetSelectedLevel, alive);
  jxLuaBind(L, "EnableAllLevels", map, &TMetaMap::EnableAllLevels, alive);
  jxLuaBind(L, "ClearMetaMap", map, &TMetaMap::ClearMetaMap, alive);
  jxLuaBind(L, "InitLayout", map, &TMetaMap::InitLayout, alive);
  jxLuaBind(L, "ScrollToFeaturedVenue", map, &TMetaMap::ScrollToFeaturedVenue, alive);
  jxLuaBind(L, "GetFeaturedVenue", map, &TMetaMap::GetFeaturedVenue, alive);
}

void TMetaMap::RunLua(const char* text) {
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->DoLuaString(this, str(text));
}

void TMetaMap::PostChildrenInit(CV52::TWindowStyle& style) {
  // The window base's second layout pass gives the window its size.
  TCustomWindowTouch::PostChildrenInit(style);
  TSettings* settings = TSettings::GetInstance();
  if (CV52::TPrefsBase* prefs = Prefs())
    prefs->SetInt(str("FirstTimeMetamap"), 1, settings->GetCurrentUser(), true);
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->SetFocus(this);
  if (TMusicManager* music = TMusicManager::GetInstance()) music->PlayMainMenuMusic();
  GetClientRect(&mVisibleRect);
  // mVisibleRect keeps the full client area, since it decides which slots are drawn and revealed;
  // the copy alone is narrowed for touches.
  CV52::TRect limits = mVisibleRect;
  limits.top += TUnit(80);
  limits.bottom -= TUnit(100);
  SetTouchLimits(limits);
  // The reveal below computes its target from mAnchorX and mInitX, which are set in here.
  InitLayout();
  if (settings && settings->CheatsEnabled()) {
    // 10 stands for nothing left to reveal, so the reveal is skipped.
    settings->SetNumIAPVenuesReleased(10);
  } else if (settings) {
    int n = settings->GetNumIAPVenuesReleased();
    // The count comes from the store and from Lua: it picks slots.
    if (n < 0) n = 0;
    if (n > 10) n = 10;
    if (n <= 9) {
      // The first five slots and the n released ones stay visible. With n = 3, indices 8 to 14
      // (venues 9 to 15) start transparent and are faded in by StepReveal.
      for (int i = n + 5; i < kNumVenues; ++i) mVenues[static_cast<size_t>(i)].SetAlpha(0.0f);
      mTargetVenue = &mVenues.back();
      mAutoTarget = mAnchorX - mTargetVenue->mInitX;
      // The reveal passes through states 3, 2, 3 and 1: a wait of half a second, a slow scroll to
      // the last venue, a wait of three seconds, then the way back to the selected venue.
      mRevealing = true;
      mAutoState = 3;
      mWaitTime = 0.5f;
    }
  }
  StartWindowAnimation(0, CV52::TAnimTask::kRepeat);
}

void TMetaMap::InitLayout() {
  TSettings* settings = TSettings::GetInstance();
  if (!settings) return;
  mUser = settings->GetCurrentUser();
  if (CV52::TPrefsBase* prefs = Prefs()) prefs->SetInt(str("totalScore"), 0, mUser, true);
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TScript* script = wm ? wm->GetScript() : nullptr;
  const float x0 = static_cast<float>(CV40::TScript_GetNumber(script, str("kMetamapSlotCakeX"), 0));
  const float y0 = static_cast<float>(CV40::TScript_GetNumber(script, str("kMetamapSlotCakeY"), 0));
  const float space = static_cast<float>(CV40::TScript_GetNumber(script, str("kMetamapSpaceCakes"), 0));
  // The distance from the first slot to the last. A spacing of 200 gives 2800, so mScroll may run
  // from 0 down to -2800.
  mScrollWidth = space * static_cast<float>(kNumVenues - 1);
  mAnchorX = x0;
  for (int v = 1; v <= kNumVenues; ++v) {
    TCakeVenue& slot = mVenues[static_cast<size_t>(v - 1)];
    slot.SetInitPosition(x0 + space * static_cast<float>(v - 1), y0);
    slot.mCakeSprite->SetVisible(true);
    slot.SetVenueId(v);
    // Safe to repeat on a new layout as far as progress goes: a venue already open keeps its last
    // level.
    UnlockVenue(v);
  }
  const int current = settings->GetCurrentVenue();
  TCakeVenue* selected = &mVenues.front();
  if (current >= 1 && current <= kNumVenues) {
    selected = &mVenues[static_cast<size_t>(current - 1)];
    // Starts with the current venue on the anchor; when the stored number is out of range, the
    // first slot is selected and mScroll is left as it was.
    mScroll = mAnchorX - selected->mInitX;
  }
  SelectCakeVenue(selected);
  // Called again because SelectCakeVenue returns early when the slot is already selected.
  UpdateLevelStats();
}

void TMetaMap::UnlockVenue(int venue) {
  if (venue < 1 || venue > kNumVenues) return;
  if (TSettings* settings = TSettings::GetInstance()) {
    // Both -1 (nothing stored) and a set lock count as locked. The level is reset just on this
    // change, so opening an open venue loses nothing.
    if (settings->GetVenueLocked(venue) != 0) {
      settings->SetVenueLocked(venue, false);
      settings->SetVenueEnabled(venue, true);
      settings->SetLastLevelReachedForVenue(venue, 0);
    }
  }
  // State 1 is what OnMouseUp requires before a tap opens the level selection.
  mVenues[static_cast<size_t>(venue - 1)].SetState(1);
  UpdateLevelStats();
}

void TMetaMap::SelectCakeVenue(TCakeVenue* slot) {
  if (slot == mSelectedVenue) return;
  mSelectedVenue = slot;
  // Null clears the selection, as at the start of a drag; the current venue in the settings stays.
  if (!slot) return;
  if (TSettings* settings = TSettings::GetInstance()) settings->SetCurrentVenue(slot->mVenueId);
  UpdateLevelStats();
}

void TMetaMap::UpdateLevelStats() {
  TSettings* settings = TSettings::GetInstance();
  if (!settings) return;
  if (auto* levels = CV52::TWindow::GetCast<CV52::TText>(GetChildWindow(str("txtLevelsCompleted"), -1))) {
    const int venue = settings->GetCurrentVenue();
    // Counts the current venue's levels with a nonzero expert entry for this user: three of them
    // show as "3/10".
    int expert = 0;
    for (int b = 1; b <= 10; ++b)
      if (PrefInt(str::getFormatted("Expert%d.%d", venue, b), 0, settings->GetCurrentUser()) != 0) ++expert;
    levels->SetText(str::getFormatted("%d/%d", expert, 10));
  }
  if (auto* venues = CV52::TWindow::GetCast<CV52::TText>(GetChildWindow(str("txtVenuesCompleted"), -1))) {
    int open = 0;
    for (int v = 1; v <= kNumVenues; ++v)
      if (settings->GetVenueLocked(v) == 0) ++open;
    venues->SetText(str::getFormatted("%d/%d", open, kNumVenues));
  }
}

int TMetaMap::GetNumLevelsAvailable() {
  if (mEnableAllLevels) return 10;
  TSettings* settings = TSettings::GetInstance();
  if (!settings) return 0;
  const int last = settings->GetLastLevelReachedForVenue(settings->GetCurrentVenue());
  // The stored level counts from 0: 0 reached means one level available, 9 means ten, and a
  // negative value none.
  return last < 0 ? 0 : last + 1;
}

void TMetaMap::SetSelectedVenue(int venue) {
  if (venue < 1 || venue > kNumVenues) {
    CV52::jxWriteDbg(str::getFormatted("TMetaMap: SetSelectedVenue(%d) ignored: venues are 1 to 15", venue));
    return;
  }
  // Changes the setting and the counters; the strip and mSelectedVenue stay where they are.
  if (TSettings* settings = TSettings::GetInstance()) settings->SetCurrentVenue(venue);
  UpdateLevelStats();
}

void TMetaMap::SetSelectedLevel(int level) {
  if (level < 1 || level > 10) {
    CV52::jxWriteDbg(str::getFormatted("TMetaMap: SetSelectedLevel(%d) ignored: levels are 1 to 10", level));
    return;
  }
  // Callers count levels from 1, the settings from 0: level 1 is stored as 0.
  if (TSettings* settings = TSettings::GetInstance()) settings->SetCurrentLevel(level - 1);
  UpdateLevelStats();
}

void TMetaMap::EnableAllLevels() {
  for (int i = 0; i < 5; ++i) mVenues[static_cast<size_t>(i)].SetEnabled(true);
  // From now on GetNumLevelsAvailable answers 10, whatever progress is stored.
  mEnableAllLevels = true;
}

void TMetaMap::ClearMetaMap() {
  // Lua can call this while the strip is moving, so code that uses these two pointers has to
  // accept null.
  mSelectedVenue = nullptr;
  mTargetVenue = nullptr;
  for (TCakeVenue& slot : mVenues) slot.ClearTexture();
}

void TMetaMap::ProcessSelectionLevel() { RunLua("DoModal('scripts/levelselection.lua')"); }

void TMetaMap::OnLevelSelected(int level) {
  // Stored before the next dialog opens, since that dialog works on the current venue and level.
  SetSelectedLevel(level);
  CV40::TWindowManager_PopModal();
  TSettings* settings = TSettings::GetInstance();
  // Without settings, venue 0 falls outside the comic range and the invitation opens.
  const int venue = settings ? settings->GetCurrentVenue() : 0;
  if (level == 1 && venue >= 6 && venue <= kNumVenues) {
    // The table starts at venue 6: venue 6 takes entry 0 and opens comic 4, venue 11 takes entry 5
    // and opens comic 11.
    const str text = str::getFormatted("PopModal('LevelSelectionDialog'); DoModal('scripts/comicflow%d.lua');",
                                       kMetaMapComics[venue - 6]);
    if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->DoLuaString(this, text);
  } else {
    RunLua("SwapToModal('scripts/invitation.lua')");
  }
}

void TMetaMap::HandleEvent(const CV52::TEvent& event) {
  if (event.type != kAppTooOldEvent) return;
  SMetaMapProcessState& state = SMetaMapProcessState::Get();
  if (state.mDidWarnUserAppTooOld) return;
  // Set before queueing and kept beyond this map, so a later event or a new map does not queue the
  // notice twice.
  state.mDidWarnUserAppTooOld = true;
  RunLua("table.insert(gCommandQueue, function() DoModal('scripts/apptooold.lua') end)");
}

void TMetaMap::CancelAutoScroll() {
  mRevealing = false;
  // Counts the whole reveal as seen, so the next map does not start it again.
  if (TSettings* settings = TSettings::GetInstance()) settings->SetNumIAPVenuesReleased(10);
  mVelocity = 0.0f;
  mAutoState = 0;
  mAutoTarget = 0.0f;
  for (TCakeVenue& slot : mVenues) {
    slot.SetAlpha(1.0f);
    // The slots let go of their effects, which are no longer moved along with them.
    slot.mEffectId = -1;
  }
}

void TMetaMap::ClampScrollPosition() {
  // Going past either end stops the strip and selects the slot there, also in the middle of a
  // drag.
  if (mScroll > 0.0f) {
    mScroll = 0.0f;
    mVelocity = 0.0f;
    SelectCakeVenue(&mVenues.front());
  } else if (mScrollWidth < -mScroll) {
    mScroll = -mScrollWidth;
    mVelocity = 0.0f;
    SelectCakeVenue(&mVenues.back());
  }
}

void TMetaMap::PlaceSlots() {
  // Computed afresh from mInitX instead of adding up steps, so rounding errors do not gather over
  // a long scroll.
  for (TCakeVenue& slot : mVenues) slot.SetX(slot.mInitX + mScroll);
}

bool TMetaMap::OnTaskAnimate() {
  uint32_t now = PlatformTime();
  const float dt = static_cast<float>(now - mLastTime) / 1000.0f;
  // Caps a step at one second, so the strip does not leap after a long pause.
  const float dtc = dt < 1.0f ? dt : 1.0f;
  // On the first call there is no earlier time to measure from, and during a drag OnMouseMove
  // moves the strip itself. Noting the time anyway keeps the drag's duration out of the first step
  // after release.
  if (mLastTime == 0 || mDragging) {
    mLastTime = now;
    ClampScrollPosition();
    return true;
  }
  const float speed = SpeedScale();
  PlaceSlots();
  switch (mAutoState) {
    case 3:
      mWaitTime -= dtc;
      if (mWaitTime <= 0.0f) {
        if (mRevealing) {
          // The speed factor tells the two waits apart: 1.0 before the way out, 0.6 before the way
          // back.
          if (mSpeedFactor == 1.0f) {
            mSpeedFactor = 0.6f;
            mAutoState = 2;
          } else {
            mAutoState = 1;
            mTargetVenue = mSelectedVenue;
            // With no venue selected, mAutoTarget is still 0 from the last arrival, which brings
            // the first slot to the anchor.
            if (mTargetVenue) mAutoTarget = mAnchorX - mTargetVenue->mInitX;
            mSpeedFactor = 1.08f;
          }
        } else {
          mAutoState = 0;
        }
      }
      break;
    case 1:
    case 2: {
      // At scale 1 and factor 1, a 16 ms step moves the strip by 11.2.
      const float step = kMetaMapBaseSpeed * speed * mSpeedFactor * dtc;
      bool arrived;
      if (mAutoState == 1) {
        mScroll += step;
        arrived = mAutoTarget <= mScroll;
      } else {
        mScroll -= step;
        arrived = mAutoTarget >= mScroll;
      }
      if (arrived) {
        // The last step may pass the target, so the scroll is set to it exactly.
        mScroll = mAutoTarget;
        mAutoTarget = 0.0f;
        if (mRevealing) {
          if (mAutoState == 2) {
            mAutoState = 3;
            mWaitTime = 3.0f;
          } else {
            mRevealing = false;
            mSpeedFactor = 1.0f;
          }
        }
        // Skipped after the reveal's way out, which leaves the selection alone so that the way
        // back knows where to go. Otherwise arriving selects the target and makes it the current
        // venue.
        if (!mRevealing) {
          mAutoState = 0;
          SelectCakeVenue(mTargetVenue);
          mTargetVenue = nullptr;
        }
      }
      break;
    }
    default:
      if (std::fabs(mVelocity) > 0.0f) {
        const float d = mVelocity * dtc;
        mScroll += d;
        // Friction in proportion to speed: at velocity 1000, a step of 0.02 s moves 20, and with
        // TUnit(3) equal to 3 the velocity falls by 60 to 940.
        mVelocity -= d * static_cast<float>(static_cast<int32_t>(TUnit(3)));
        if (std::fabs(mVelocity) <= kMetaMapBaseSpeed * speed) {
          mTargetVenue = nullptr;
          // The search below compares mX with the anchor, so the slots must first follow the new
          // mScroll.
          PlaceSlots();
          if (mVelocity <= 0.0f) {
            // The strip is moving left, so the next slot to arrive is the nearest one right of the
            // anchor: the first found from the left. The other branch mirrors this from the right
            // end. If none is found, the glide goes on until ClampScrollPosition stops it.
            for (TCakeVenue& slot : mVenues)
              if (slot.mX > mAnchorX) {
                mTargetVenue = &slot;
                break;
              }
          } else {
            for (auto it = mVenues.rbegin(); it != mVenues.rend(); ++it)
              if (it->mX < mAnchorX) {
                mTargetVenue = &*it;
                break;
              }
          }
          if (mTargetVenue) {
            // The sign of the velocity gives the direction, so it is read before being zeroed
            // below.
            mAutoState = mVelocity > 0.0f ? 1 : 2;
            mAutoTarget = mAnchorX - mTargetVenue->mInitX;
            mSpeedFactor = 1.0f;
            mVelocity = 0.0f;
          }
        }
      }
      break;
  }
  // Must come before the blink, which may set now back by up to 5300 ms; stored after that, the
  // next step would seem that much longer.
  mLastTime = now;
  ClampScrollPosition();
  mEffects.Update(dtc);
  PlaceSlots();

  // The heroine blinks once, then again after between about 0.7 and 6 s.
  SMetaMapProcessState& state = SMetaMapProcessState::Get();
  if (mBlinkAnim->IsDone()) mBlinkAnim->SetVisible(false);
  if (now - state.sLastBlink >= 6001u) {
    // An earlier start shortens the next pause: a draw of 3000 makes the next blink due 3001 ms
    // from now.
    if (state.sLastBlink != 0) now -= static_cast<uint32_t>(Utilities::GetRandomRange(1, 5300));
    state.sLastBlink = now;
    mBlinkAnim->SetVisible(true);
    mBlinkAnim->PlayState(0, 1);
  }
  if (mRevealing) StepReveal(dtc);
  return true;
}

void TMetaMap::StepReveal(float dtc) {
  TSettings* settings = TSettings::GetInstance();
  for (TCakeVenue& slot : mVenues) {
    // Slots out of view wait, so the venues appear one after another as the strip brings them in.
    if (!slot.HitTest(mVisibleRect)) continue;
    const float alpha = slot.GetAlpha();
    if (alpha < 1.0f) {
      // A full fade takes about 1.1 seconds.
      float a = alpha + dtc * 0.9f;
      if (a >= 1.0f) {
        SSpecialEffectScriptParams params;
        params.mPos = CV52::TVec2(slot.mX, slot.mY);
        slot.mEffectId = mEffects.AddSpecialEffectScript(str("fx/fx_venue_released.lua"), &params);
        if (mFireworks) mFireworks->Play(false, 0);
        if (settings) {
          const int released = settings->GetNumIAPVenuesReleased();
          // Raised slot by slot, so a map closed halfway resumes with the slots still hidden.
          // Starting at 3, the seven hidden slots bring the count to 10.
          settings->SetNumIAPVenuesReleased(released < 10 ? released + 1 : 10);
        }
        a = 1.0f;
      }
      slot.SetAlpha(a);
    } else if (slot.mEffectId != -1) {
      // Keeps the effect with the given id and the two ids after it on the moving slot, until the
      // last of the three is gone.
      for (int32_t id = slot.mEffectId; id <= slot.mEffectId + 2; ++id)
        if (TSpecialEffect* effect = mEffects.GetSpecialEffect(id)) effect->mPos = CV52::TVec2(slot.mX, slot.mY);
      if (!mEffects.GetSpecialEffect(slot.mEffectId + 2)) slot.mEffectId = -1;
    }
  }
}

bool TMetaMap::OnMouseDown(const CV52::TPoint& point) {
  if (mRevealing) {
    // A touch during the reveal just ends it; no down point is recorded.
    CancelAutoScroll();
    return false;
  }
  mDownPoint = point;
  mDragging = false;
  // Touching the strip catches it in mid-motion, whether flung or scrolling by itself.
  mVelocity = 0.0f;
  mAutoState = 0;
  mAutoTarget = 0.0f;
  return true;
}

bool TMetaMap::OnMouseMove(const CV52::TPoint& point) {
  if (mRevealing) return false;
  if (!mDragging) {
    // Up to 10 pixels of movement still counts as a tap.
    if (std::abs(point.x - mDownPoint.x) > 10) {
      mDragging = true;
      // The drag is measured from here, so the strip does not jump by the distance already
      // covered.
      mLastMove = point;
      SelectCakeVenue(nullptr);
    }
    return true;
  }
  const float dx = static_cast<float>(point.x - mLastMove.x);
  mScroll += dx;
  const float speed = SpeedScale();
  // The fling speed follows the last movement. With scale 1 and TUnit(80) equal to 80, a movement
  // of 10 gives 800, one of 30 is cut from 2400 to 1500, and one of 5 gives 400, which is below
  // 700 and becomes 0.
  float v = dx * static_cast<float>(static_cast<int32_t>(TUnit(80)));
  const float most = 1500.0f * speed;
  if (v > most) v = most;
  if (v < -most) v = -most;
  if (std::fabs(v) < kMetaMapBaseSpeed * speed) v = 0.0f;
  mVelocity = v;
  mLastMove = point;
  return true;
}

bool TMetaMap::OnMouseUp(const CV52::TPoint& point) {
  if (mRevealing) return false;
  // The last move changed mScroll without placing the slots, and the tests below read their
  // positions.
  PlaceSlots();
  // The distance is checked again because ClampScrollPosition can select an end slot during a
  // drag; a long pull past the end is thus not taken for a tap.
  if (mSelectedVenue && std::abs(point.x - mDownPoint.x) < 20) {
    if (mSelectedVenue->mState == 1 && mSelectedVenue->HitTest(point)) {
      if (mClickSound) mClickSound->Play(false, 0);
      ProcessSelectionLevel();
    }
  } else if (!mSelectedVenue && mVelocity == 0.0f) {
    // Reached when a drag ended slowly or a touch stopped a fling: no slot is selected and no
    // speed is left, so the nearest visible slot is sent to the anchor.
    TCakeVenue* nearest = nullptr;
    float best = 0.0f;
    for (TCakeVenue& slot : mVenues) {
      if (!slot.mCakeSprite->mVisible) continue;
      const float distance = std::fabs(slot.mX - mAnchorX);
      if (!nearest || distance < best) {
        nearest = &slot;
        best = distance;
      } else if (distance > best) {
        // Slots are in order of x, so once the distance grows past the best, those further on are
        // no nearer.
        break;
      }
    }
    if (nearest) {
      mTargetVenue = nearest;
      // A slot right of the anchor needs a lower mScroll, hence state 2. Selecting it is left to
      // OnTaskAnimate on arrival.
      mAutoState = nearest->mX > mAnchorX ? 2 : 1;
      mAutoTarget = mAnchorX - nearest->mInitX;
    }
  }
  mDragging = false;
  return true;
}

void TMetaMap::Draw() {
  CV52::TBegin2d pass;
  CV52::TRenderer* renderer = CV52::TRenderer::GetInstance();
  CV52::T2dEffect* effect = renderer ? renderer->GetDefault2dEffect().get() : nullptr;
  // The effect is the renderer's default one, used by other drawing too, so its filter is
  // remembered and put back at the end.
  const int32_t filtering = effect ? effect->mFiltering : 0;
  // Nearest texels: the strip moves by fractions of a pixel.
  if (effect && filtering != CV52::TBasicEffect::kFilterNearest) {
    effect->mFiltering = CV52::TBasicEffect::kFilterNearest;
    effect->mDirty = true;
  }
  for (TCakeVenue& slot : mVenues) {
    // Placed again because a drag may have moved mScroll since the last animation step.
    slot.SetX(slot.mInitX + mScroll);
    if (slot.HitTest(mVisibleRect)) slot.Draw();
  }
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
  // The heroine and her blink are left out while another modal window is on top.
  if (top && top->GetName() == "metamap_window") {
    mHeroineSprite->DrawDevice(TCakeVenue::NeutralSpec(), -1);
    if (mBlinkAnim->mVisible) mBlinkAnim->DrawDevice(TCakeVenue::NeutralSpec(), -1);
  }
  mEffects.Draw(1.0f, nullptr);
  if (effect && effect->mFiltering != filtering) {
    effect->mFiltering = filtering;
    effect->mDirty = true;
  }
}
