// The level's score pop-ups and request balloons: one moving sprite each,
// free-floating in the level's particle queue or held by a guest as its
// icon.
#include <algorithm>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "base/color.h"
#include "core/platform.h"
#include "core/sound/sound.h"
#include "core/stringtable.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/lookups.h"
#include "gameplay/movingparticle.h"
#include "gameplay/particlemanager.h"
#include "gameplay/planningselections.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TColor;
using CV52::TPoint;

namespace {

constexpr int kPopupDepth = 10515;
// Measured from the last loss effect that was shown, not the last that was asked for, so a steady
// run of losses still shows one whenever more than this has passed.
constexpr uint32_t kLossThrottleMs = 1000;

// Without a string table the result is an empty string, so a pop-up still shows its number, just
// without the words.
str Lookup(const str& key) {
  CV52::TStringTable* strings = Strings();
  return strings ? strings->GetString(key) : str();
}

// 0.08 design units a millisecond, in device pixels.
float PopupSpeed() {
  return 0.08f * CV52::THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale();
}

TGameMetricsManager* Metrics() { return TGameMetricsManager::Instance(); }

// The guest's seat wish as balloon layers: a guest kind's picture with a
// cross for a dislike, or a table colour's picture.
void LoadWish(TMovingParticle& particle, const TWeddingGuest& guest, bool tableCross) {
  // Below 100 the code speaks of a guest kind, with 20 added for a dislike: 5 shows the picture
  // alone, 25 the same kind with the cross. From 100 it speaks of a table colour, crossed from 150
  // on, but only where the caller asks for it: kind 5 does, kind 13 does not.
  const int code = guest.mMatchType;
  if (code < 100) {
    particle.LoadLayer(guest.mMatchIcon, TUnit(30), TUnit(30));
    if (code >= 20) particle.LoadLayer2(str("ui/cross"), TUnit(6), TUnit(14));
    return;
  }
  particle.LoadLayer(guest.mMatchIcon, TUnit(0), TUnit(0));
  if (tableCross && code >= 150) particle.LoadLayer2(str("ui/cross"), TUnit(6), TUnit(14));
}

}  // namespace

// The kind picks what the sprite shows; the guest decides who holds it afterwards. With a guest it
// becomes that guest's icon, without one it goes to the level's particle queue. Score texts
// therefore pass a null guest even when a guest earned the points. No points are added here:
// callers do that themselves through AddLevelScore.
void TGameLevel::AddParticle(int value, TPoint point, int kind, TWeddingGuest* guest, const str& textKey,
                             bool throttle) {
  // 1. Everything but the points text stays clear of the screen's edges.
  if (kind != 2) {
    // With a margin of 160 on a screen 1000 wide, an x of 20 becomes 160 and an x of 950 becomes
    // 840. The outer max runs last, so on a screen narrower than two margins the left one wins.
    const int32_t margin = TUnit(160) + CV52::THandheldPlatform::GetDevicePaddingX();
    point.x = std::max(margin, std::min(point.x, mDeviceWidth - margin));
  }
  const float speed = PopupSpeed();
  // 2. The effect under a points text.
  if (kind == 2) {
    SSpecialEffectScriptParams params;
    params.mPos = CV52::TVec2(static_cast<float>(point.x), static_cast<float>(point.y));
    // Zero counts as a loss here and in the text below, so a gain needs at least 1.
    if (value < 1) {
      if (const auto& sound = mSoundEffects[kSndLostPoints]) sound->Play(false, 0);
      SGameplayProcessState& state = SGameplayProcessState::Get();
      const uint32_t now = PlatformTime();
      // A throttled loss leaves before its sprite is made, so it shows neither effect nor number,
      // though its sound has already played. After a loss shown at 5000, one at 5600 is dropped
      // and one at 6001 is shown. A stored time of 0 means none was shown yet, and the unsigned
      // difference stays right when the clock wraps.
      if (throttle && state.mLastLossEffectTime != 0 && now - state.mLastLossEffectTime <= kLossThrottleMs) return;
      mEffects.AddSpecialEffectScript(str("fx/fx_lost_points.lua"), &params);
      state.mLastLossEffectTime = now;
    } else {
      mEffects.AddSpecialEffectScript(str("fx/fx_normal_point_explosion.lua"), &params);
    }
  }
  // 3.
  if (kind == 18 && value >= 1) GetScoreTable().BoostHappiness(20);

  // 4.
  auto particle = TMovingParticle::Create(kPopupDepth);
  particle->mLevel = this;
  if (mRootSprite) mRootSprite->AddChild(particle);
  const str balloon = guest ? guest->GetThoughtBalloon() : str();
  switch (kind) {
    case 2: {
      const bool gain = value >= 1;
      str text = gain ? str("<outline color=\"46380a\" size=\"2\">") : str("<outline color=\"410516\" size=\"2\">");
      if (!textKey.empty()) text += Lookup(textKey);
      // Only a gain needs its sign written: 50 reads "+50", while -20 brings its own minus.
      text += str::getFormatted(gain ? "+%d" : "%d", value);
      text += str("</outline>");
      const TColor colour = gain ? TColor(0.94f, 0.84f, 0.34f, 1.0f) : TColor(0.87f, 0.05f, 0.28f, 1.0f);
      particle->LoadText(text, TPoint(point.x, point.y - TUnit(54)), speed, TUnit(42), TUnit(182), colour);
      break;
    }
    case 5:
      // One sound serves for all the seating wishes that follow: the flag is set here and this
      // method does not clear it.
      if (!mBalloonSoundPlayed) {
        if (const auto& sound = mSoundEffects[kSndReadyToBeSeated]) sound->Play(false, 0);
        mBalloonSoundPlayed = true;
      }
      particle->LoadParticle(balloon, point, 0.0f);
      if (guest) LoadWish(*particle, *guest, true);
      if (TGameMetricsManager* metrics = Metrics()) metrics->AddSeatingRequests(1);
      break;
    case 6:
    case 7:
    case 8: {
      particle->LoadParticle(balloon, point, 0.0f);
      // Kinds 6, 7 and 8 take courses 0, 1 and 2 of the planned menu. Without a plan the balloon
      // appears with no dish in it.
      if (TPlanningSelections* planning = TPlanningSelections::GetInstance())
        particle->LoadLayer(planning->mCourses[static_cast<size_t>(kind - 6)].mIcon, TUnit(2), TUnit(-2));
      particle->SetRepeatPath(point, 100000);
      break;
    }
    // Nothing is loaded for this kind, but the bare sprite still goes on to step 5 and is handed
    // to the guest as its icon.
    case 9:
      break;
    case 10:
      if (const auto& sound = mSoundEffects[kSndSpecialRequest]) sound->Play(false, 0);
      particle->LoadParticle(balloon, TPoint(point.x, point.y - TUnit(26)), 0.0f);
      particle->LoadLayer(str("objects/item_list"), TUnit(0), TUnit(4));
      particle->SetRepeatPath(point, mRequestAppearTime);
      if (TGameMetricsManager* metrics = Metrics()) metrics->AddMusicRequest();
      break;
    case 11:
      if (const auto& sound = mSoundEffects[kSndSpecialRequest]) sound->Play(false, 0);
      particle->LoadParticle(balloon, TPoint(point.x, point.y - TUnit(26)), 0.0f);
      particle->LoadLayer(str("food/wineglass_icon"), TUnit(42), TUnit(30));
      particle->SetRepeatPath(point, mSpecialAppearTime);
      break;
    case 13:
      particle->LoadParticle(balloon, point, 0.0f);
      if (guest) LoadWish(*particle, *guest, false);
      particle->SetRepeatPath(point, mMatchRequestTime + 50);
      break;
    case 14:
      if (const auto& sound = mSoundEffects[kSndSleepyhead]) sound->Play(false, 0);
      // Guest kinds 18 and 17 pass their own codes, 21 and 22; any other guest, or none, passes 3.
      // The sprite itself gets no picture.
      GetScoreTable().PanicCouple(!guest ? 3 : guest->mGuestType == 18 ? 21 : guest->mGuestType == 17 ? 22 : 3);
      if (TGameMetricsManager* metrics = Metrics()) metrics->AddBriselEvent();
      break;
    case 15:
      GetScoreTable().PanicCouple(4);
      if (TGameMetricsManager* metrics = Metrics()) metrics->AddBriselEvent();
      break;
    case 18: {
      CV52::TStringTable* strings = Strings();
      if (!strings) break;
      str text;
      // Without a key the count is written in front of the combo word, as in "x 3"; with one the
      // count is handed to the string table, so the text decides where it stands.
      if (textKey.empty()) {
        text = str::getFormatted("<outline color=\"000000\" size=\"2\">x %d\n", value) +
               strings->GetString(str("scoreCombo")) + str("</outline>");
      } else {
        text = str("<outline color=\"000000\" size=\"2\">") +
               strings->GetString(textKey, str::getFormatted("%d", value)) + str("</outline>");
      }
      // The point itself is moved, not a copy, because step 5 also uses it as the sprite's start.
      point.y -= TUnit(26);
      particle->LoadText(text, TPoint(point.x, point.y - TUnit(54)), speed, TUnit(42), TUnit(214),
                         TColor(1.0f, 1.0f, 1.0f, 1.0f));
      break;
    }
    case 20: {
      str text = str("<outline color=\"401045\" size=\"2\">");
      text += Lookup(textKey.empty() ? str("scoreBonus") : textKey);
      text += str::getFormatted("+%d", value);
      text += str("</outline>");
      particle->LoadText(text, TPoint(point.x, point.y - TUnit(100)), speed, TUnit(42), TUnit(300),
                         TColor(0.84f, 0.36f, 0.91f, 0.8f));
      if (const auto& sound = mSoundEffects[kSndBonusPoints]) sound->Play(false, 0);
      break;
    }
    default:
      break;
  }
  // 5.
  particle->SetStartingPos(point);
  // A guest's icon stays under the root, where it was added above, and is advanced by
  // UpdateParticle through the guest, not by the queue.
  if (guest) {
    guest->SetCurIcon(particle);
    return;
  }
  // The queue adds it to the root again when it is admitted.
  if (particle->mParent) particle->mParent->RemoveChild(particle);
  if (mParticles) mParticles->AddParticle(particle);
}

// Free pop-ups are advanced by the queue, icons one by one through their guests. An icon whose
// Update returns 0 has finished and is taken from its guest at once. The sprite's own guest must
// therefore be in mGuests for its icon to run out.
void TGameLevel::UpdateParticle(int elapsedMs) {
  if (mParticles) mParticles->Update(elapsedMs);
  for (TWeddingGuest* guest : mGuests) {
    if (!guest || !guest->mCurIcon) continue;
    if (guest->mCurIcon->Update(elapsedMs) == 0) guest->KillIcon();
  }
}

// The x is the middle of the sprite and the y lies 60 units below its top edge: a left edge of 100
// and a width of 80 give an x of 140. A null sprite gives a default point, so callers need no
// check of their own.
TPoint TGameLevel::GetTopCenterPoint(TWeddingStateAnim* sprite) {
  if (!sprite) return TPoint();
  CV52::TRect rect;
  sprite->GetSpriteRect(&rect, -1);
  return TPoint(rect.left + sprite->GetSpriteWidth() / 2, rect.top + TUnit(60));
}

// Turns a guest's need into the kind AddParticle draws. The two numberings differ, so a new need
// has to be added here as well: 2, 3 and 4 become the course kinds 6, 7 and 8, and 8 and 9 become
// 15 and 14, in swapped order. Both -1 and 0 show the seating wish, and a need outside the list
// shows nothing.
void TGameLevel::ShowParticle(int need, TWeddingGuest* guest) {
  int kind = 0;
  switch (need) {
    case -1:
    case 0: kind = 5; break;
    case 1: kind = 9; break;
    case 2: kind = 6; break;
    case 3: kind = 7; break;
    case 4: kind = 8; break;
    case 5: kind = 10; break;
    case 6: kind = 11; break;
    case 7: kind = 13; break;
    case 8: kind = 15; break;
    case 9: kind = 14; break;
    default: return;
  }
  // The value 0 and the throttle have no effect here, since none of the kinds above is a score
  // text.
  AddParticle(0, GetTopCenterPoint(guest), kind, guest, str(), true);
}
