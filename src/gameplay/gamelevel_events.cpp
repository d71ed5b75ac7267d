// The level's side of the problems only the planner fixes, and of the
// side events around them: the disaster and its start, the speaker that
// blows when the first guests dance, the tap routing's steps for the
// mood-boost meter, the event bubbles, the disaster, the cake and the
// speaker, the planner sent to a guest's problem and to the rowdy
// bridesmaids, the love potion, the dance-floor sounds, the mood-boost
// meter, and the fixes the planner (or the dance-floor boost) makes.
#include <algorithm>
#include <memory>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "core/sound/sound.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/caketable.h"
#include "gameplay/disasterevent.h"
#include "gameplay/gamelevel.h"
#include "gameplay/musictable.h"
#include "gameplay/unit.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TPoint;
using CV52::TRect;

namespace {

// These types are the keys under which mBriselEvents holds the scripted problems. A tap on one
// removes its icon and queues the event's object for the planner; her arrival, or the boost, then
// calls the matching fix, which checks that there is still something to repair.
constexpr int kPigeonsEvent = 1000;
constexpr int kDogEvent = 1001;
constexpr int kCakeEvent = 1002;
constexpr int kSpeakerEvent = 1003;
constexpr int kBoostMeterFrameMs = 10000;
constexpr int kDanceSound1Ms = 30000;
constexpr int kDanceSound2Ms = 54000;

TPoint Padded(int x, int y) {
  return TPoint(TUnit(x) + CV52::THandheldPlatform::GetDevicePaddingX(),
                TUnit(y) + CV52::THandheldPlatform::GetDevicePaddingY());
}

// A sound missing from its slot is passed over in silence, so callers need not test for it.
void PlayIfLoaded(const std::shared_ptr<CV52::TSound>& sound, bool loop) {
  if (sound) sound->Play(loop, 0);
}

SSpecialEffectScriptParams At(int x, int y) {
  SSpecialEffectScriptParams params;
  params.mPos = CV52::TVec2(static_cast<float>(x), static_cast<float>(y));
  return params;
}

}  // namespace

// ---------------------------------------------------------------- the disaster

void TGameLevel::MakeDisasterEvent() {
  // Has to come before the options and the states are set, since both of those calls do nothing
  // while there is no disaster.
  mDisasterEvent = TDisasterEvent::Create(2506);
  mDisasterEvent->mLevel = this;
}

void TGameLevel::SetDisasterOptions() {
  const SLevelSetting& s = mLevelFile.mSetting;
  if (mDisasterEvent) mDisasterEvent->SetOptions(s.mDisasterDelay, s.mDisasterChance, s.mDisasterType);
}

void TGameLevel::LoadDisasterStates() {
  if (mDisasterEvent) mDisasterEvent->LoadStates(this);
}

void TGameLevel::HandleDisasterEventUpdate(int elapsed) {
  // Held here: the disaster's own update may ask the level to drop it.
  const std::shared_ptr<TDisasterEvent> disaster = mDisasterEvent;
  // Only a result of 1 starts the disaster on screen; every other tick ends here.
  if (!disaster || disaster->Update(elapsed) != 1) return;
  mTutorial.NotifyOfEvent(str("BRISEL_EVENT_STARTED"), TTutorialManager::kDisaster);
  AddChildToRootSprite(disaster);
  disaster->PlayState(0, 1);
  const bool dog = disaster->UseDog();
  // The dog and the pigeons have places of their own, and the couple's panic below is told which
  // of the two it is.
  const TPoint at = dog ? Padded(765, 610) : Padded(887, 161);
  disaster->SetSpritePos(static_cast<float>(at.x), static_cast<float>(at.y), -1);
  GetScoreTable().PanicCouple(dog ? 1 : 2);
}

void TGameLevel::StartDisasterEvent() {
  // Puts 0 in place of the level file's delay and 100 in place of its chance, and chooses the
  // pigeons whatever the file says.
  if (mDisasterEvent) mDisasterEvent->SetOptions(0, 100, str("pigeons"));
}

void TGameLevel::StartCoupleRequest(int who, int need) { GetScoreTable().StartRequest(who, need); }

void TGameLevel::HandleRemoveDisasterEventAction(TDisasterEvent* disaster) {
  // Detached before the reset, because the removal needs the pointer that the reset gives up.
  if (disaster && disaster == mDisasterEvent.get() && disaster->mParent) RemoveChildFromRootSprite(mDisasterEvent);
  mDisasterEvent.reset();
}

void TGameLevel::FixDisasterEvent() {
  // A planner still on her way when the boost fixed it finds nothing to do.
  if (!mDisasterEvent || (!mBriselEvents.GetEventWeddingObject(kDogEvent) &&
                          !mBriselEvents.GetEventWeddingObject(kPigeonsEvent)))
    return;
  // She cheers: the busy flag plays her fixing animation on her next update.
  if (mPlanner) mPlanner->mBusy = true;
  // Held because finishing may lead to HandleRemoveDisasterEventAction, which clears the member
  // while the score particle below still needs the sprite's position.
  const std::shared_ptr<TDisasterEvent> disaster = mDisasterEvent;
  disaster->Finish();
  AddParticle(kFixPoints, GetTopCenterPoint(disaster.get()), 20, nullptr, str("scoreFix"), true);
  AddLevelScore(kFixPoints);
}

// ---------------------------------------------------------------- the speaker

void TGameLevel::BlowSpeaker() {
  // Compared with a chance in percent: at 30 the rolls 0 to 29 blow the speaker and 30 to 99 do
  // not. At 0 none does.
  const int roll = Utilities::GetRandomRange(0, 99);
  if (roll >= mSpeakerChance || mBoostUsed) return;
  mBriselEvents.AddBriselEvent(kSpeakerEvent, Padded(860, 620 - 40), Padded(650, 410), Padded(860, 620));
  if (mFire) {
    mFire->SetVisible(true);
    mFire->PlayStateInfinite(0);
  }
  // The paused music, the looping sound and the angry dancers last until FixSpeaker undoes them,
  // so a lasting effect added here needs its counterpart there.
  PauseMusic(true);
  PlayIfLoaded(mSoundEffects[kSndSpeakerwireFlap], true);
  MakeAllDancingGuestsStandAndLookMad();
  // Later rolls fail from now on, so the speaker does not blow again unless the chance is set
  // anew.
  mSpeakerChance = 0;
  GetScoreTable().PanicCouple(20);
}

void TGameLevel::FixSpeaker() {
  // A planner still on her way when the boost fixed it finds nothing to do.
  if (!mBriselEvents.GetEventWeddingObject(kSpeakerEvent)) return;
  // Removed before the rest, so a later call for the same event stops at the check above and the
  // points are given once.
  mBriselEvents.RemoveBriselEvent(kSpeakerEvent);
  if (mPlanner) mPlanner->mBusy = true;
  PauseMusic(false);
  if (mFire) AddParticle(kFixPoints, GetTopCenterPoint(mFire.get()), 20, nullptr, str("scoreFix"), true);
  AddLevelScore(kFixPoints);
  if (mFire) mFire->SetVisible(false);
  MakeAllGuestsResumeDancing();
  // The flapping was started as a loop and would go on without this.
  if (const auto& sound = mSoundEffects[kSndSpeakerwireFlap]) sound->Kill();
}

// Clears the running problems without a walk. The disaster and the speaker go through the same
// functions as the planner's visit, so they give the same points and make her cheer wherever she
// stands.
void TGameLevel::FixEventsByBoost() {
  mBriselEvents.RemoveAllDynamicBriselEvents();
  if (GetScoreTable().mBridePanic) GetScoreTable().FixBride();
  if (mBriselEvents.IsBriselEventOnNow(kDogEvent) || mBriselEvents.IsBriselEventOnNow(kPigeonsEvent))
    FixDisasterEvent();
  if (mBriselEvents.IsBriselEventOnNow(kSpeakerEvent)) FixSpeaker();
  if (mBriselEvents.IsBriselEventOnNow(kCakeEvent)) FixCakeTable();
}

// ---------------------------------------------------------------- the tap routing

bool TGameLevel::OnEventTouchDown(const TPoint& p) {
  // 6. The full meter is spent; the tap goes on.
  if (mBoostMeterActive && mBoostMeterTime >= kBoostMeterFull && mBoostMeter) {
    TRect r;
    mBoostMeter->GetSpriteRect(&r, -1);
    if (r.Contains(p)) UseBriselMoodBoostMeter();
  }
  // 7. A scripted event's bubble.
  if (const int key = mBriselEvents.OnMouseDown(p); key >= 1) {
    // The tap is used up once a bubble is hit, even if there is no object or no planner to send.
    if (const auto object = mBriselEvents.GetEventWeddingObjectByKey(key); object && mPlanner)
      mPlanner->AddDest(object.get());
    return true;
  }
  // 8. The disaster.
  if (mDisasterEvent) {
    TRect r;
    mDisasterEvent->GetSpriteRect(&r, -1);
    // The picture and the bubbles of both kinds count as a hit, but the tap is taken only while
    // one of the two events is active. Otherwise it goes on to the tests below.
    const bool hit = r.Contains(p) || mBriselEvents.Contains(p, kDogEvent) || mBriselEvents.Contains(p, kPigeonsEvent);
    const bool on = mBriselEvents.IsBriselEventActive(kDogEvent) || mBriselEvents.IsBriselEventActive(kPigeonsEvent);
    if (hit && on) {
      PlayGameClickSound();
      // Only one kind runs at a time, so the disaster itself says which event the planner is sent
      // to and whose icon goes.
      const int type = mDisasterEvent->UseDog() ? kDogEvent : kPigeonsEvent;
      if (const auto object = mBriselEvents.GetEventWeddingObject(type); object && mPlanner)
        mPlanner->AddDest(object.get());
      mBriselEvents.RemoveBriselEventIconByEventType(type);
      mTutorial.NotifyOfEvent(str("BRISEL_EVENT_STARTED"), TTutorialManager::kBriselOnHerWay);
      return true;
    }
  }
  // 9. The tipped cake.
  if (mCakeTable) {
    TRect r;
    mCakeTable->GetSpriteRect(&r, -1);
    // Three things must hold: a hit on the cake or its bubble, an active event, and a cake that
    // has left state 0. An upright cake lets the tap pass.
    if ((r.Contains(p) || mBriselEvents.Contains(p, kCakeEvent)) && mBriselEvents.IsBriselEventActive(kCakeEvent) &&
        mCakeTable->GetCurState() != 0) {
      PlayGameClickSound();
      mBriselEvents.RemoveBriselEventIconByEventType(kCakeEvent);
      if (const auto object = mBriselEvents.GetEventWeddingObject(kCakeEvent); object && mPlanner)
        mPlanner->AddDest(object.get());
      return true;
    }
  }
  // 10. The burning speaker: the tap counts the event solved.
  bool onSpeaker = mBriselEvents.Contains(p, kSpeakerEvent);
  // The bubble, the fire and the music table are tried in turn, each only if the ones before it
  // missed, so a tap on any of them reaches the speaker.
  if (mFire && !onSpeaker) {
    TRect r;
    mFire->GetDeviceSpriteRect(&r, -1);
    onSpeaker = r.Contains(p);
  }
  if (mMusicTable && !onSpeaker) {
    TRect r;
    mMusicTable->GetAbsoluteRect(&r, -1);
    onSpeaker = r.Contains(p);
  }
  if (onSpeaker && mBriselEvents.IsBriselEventActive(kSpeakerEvent)) {
    PlayGameClickSound();
    mBriselEvents.RemoveBriselEventIconByEventType(kSpeakerEvent);
    if (const auto object = mBriselEvents.GetEventWeddingObject(kSpeakerEvent); object && mPlanner)
      mPlanner->AddDest(object.get());
    // Counted at the tap, while the score waits for FixSpeaker when the planner gets there.
    if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddBriselEventSolved();
    mTutorial.NotifyOfEvent(str("BRISEL_EVENT_SOLVED"), TTutorialManager::kSpeakerUnplugged);
    CountLevelMetric(str("BriselEventsCompleted"));
    return true;
  }
  // Nothing here wanted the tap, so the caller may go on with it.
  return false;
}

// Sends the planner to a guest whose own event is still running, and returns false for other
// guests so that the tap can mean something else. The icon goes at once; the event itself is
// resolved when she arrives.
bool TGameLevel::SendPlannerToGuestEvent(TWeddingGuest* guest) {
  if (!guest || guest->GetCurState() != TWeddingGuest::kStateSpecial ||
      !mBriselEvents.IsBriselEventByKeyOnNow(guest->mBriselEventId))
    return false;
  mBriselEvents.RemoveBriselEventIconByKey(guest->mBriselEventId);
  if (mPlanner) mPlanner->AddDest(guest);
  // Answering the guest marked mRowdy also queues the others, who carry the same need without the
  // mark.
  if (guest->GetCurrentNeed() == TWeddingGuest::kNeedRowdy && guest->mRowdy) {
    guest->mRowdyAnswered = true;
    setOtherRowdyBrideMaidDestination();
  }
  return true;
}

// Queues them table by table and seat by seat, after the guest who was tapped, so one tap sends
// the planner round them all as far as her queue takes them.
void TGameLevel::setOtherRowdyBrideMaidDestination() {
  if (!mPlanner) return;
  for (const auto& table : mTables) {
    if (!table) continue;
    for (int seat = 0; seat < table->mNumSeats; ++seat) {
      TWeddingGuest* guest = GetGuest(table.get(), seat);
      // Guest types 6, 7 and 8 only; the guest with mRowdy set is left out because the caller has
      // queued that one already.
      if (guest && guest->mGuestType >= 6 && guest->mGuestType <= 8 &&
          guest->GetCurrentNeed() == TWeddingGuest::kNeedRowdy && !guest->mRowdy)
        mPlanner->AddDest(guest);
    }
  }
}

// ---------------------------------------------------------------- the love potion

bool TGameLevel::IsPotionShown() const { return mLovePotion && mLovePotion->mParent; }

// Being shown means having a parent, so asking for the state it already has changes nothing. It
// cannot be brought out while a guest is being held, though it can still be put away.
void TGameLevel::EnablePotion(bool on) {
  if (on) {
    if (!mHeldGuest && !IsPotionShown()) AddChildToRootSprite(mLovePotion);
  } else if (IsPotionShown()) {
    RemoveChildFromRootSprite(mLovePotion);
  }
}

// A toggle, except that with a guest in hand a hidden potion stays hidden.
void TGameLevel::HandleLovePotionAction() { EnablePotion(!IsPotionShown()); }

void TGameLevel::HandleGuestEventAction(TWeddingGuest* guest) {
  if (!guest) return;
  // The held guest always passes. Another guest must be seated and not dancing, with the potion on
  // show.
  if (guest != mHeldGuest &&
      (guest->GetCurrentAction() == TWeddingGuest::kActionDancing || !IsPotionShown() || !guest->IsOnSeat()))
    return;
  // The guest leaves the table before the action is passed on, so OnSpriteAction meets someone
  // without a seat.
  guest->SetCurrentTable(nullptr, -1, -1);
  guest->HideMeter();
  OnSpriteAction(guest, 1500);
}

// ---------------------------------------------------------------- sounds and the meter

void TGameLevel::HandlePeriodicAmbientDancingSoundEffectsUpdate(int elapsed) {
  // Neither timer moves while the music is stopped or paused; both go on from where they were.
  if (mMusicStopped || mMusicPaused) return;
  mDanceSoundTime1 += elapsed;
  mDanceSoundTime2 += elapsed;
  if (mDanceSoundTime1 >= kDanceSound1Ms) {
    // Set to zero rather than reduced, so the few milliseconds over 30000 are lost and the gap is
    // never shorter than that.
    mDanceSoundTime1 = 0;
    PlayIfLoaded(mSoundEffects[kSndDancingGuest01], false);
  }
  if (mDanceSoundTime2 >= kDanceSound2Ms) {
    mDanceSoundTime2 = 0;
    PlayIfLoaded(mSoundEffects[kSndDancingGuest02], false);
  }
}

void TGameLevel::UpdateBoostMeter(int elapsed) {
  if (!mBoostMeterActive) return;
  // One frame stands for ten seconds: 9990 plus a tick of 20 gives 10010 and moves the picture
  // from frame 0 to 1. Ticks within the same ten seconds leave the sprite alone.
  const int before = mBoostMeterTime / kBoostMeterFrameMs;
  // Held at the full value, which is what OnEventTouchDown waits for before a tap may spend the
  // meter.
  mBoostMeterTime = std::min(mBoostMeterTime + elapsed, kBoostMeterFull);
  const int frame = mBoostMeterTime / kBoostMeterFrameMs;
  if (frame != before && mBoostMeter) mBoostMeter->SetCurrentFrame(frame);
}

void TGameLevel::UseBriselMoodBoostMeter() {
  PlayIfLoaded(mSoundEffects[kSndConfettiBlaster], false);
  if (mPlanner) mPlanner->PlayHappyAnimation();
  // Empties the meter but leaves it active, so UpdateBoostMeter starts filling it again.
  mBoostMeterTime = 0;
  if (mBoostMeter) {
    mBoostMeter->SetCurrentFrame(0);
    SSpecialEffectScriptParams params = At(static_cast<int>(mBoostMeter->mPos.x) + mBoostMeter->GetSpriteWidth(),
                                           static_cast<int>(mBoostMeter->mPos.y));
    mEffects.AddSpecialEffectScript(str("fx/fx_brisel_boost_meter.lua"), &params);
  }
  for (TWeddingGuest* guest : mGuests) {
    // Guests without a table get no lift.
    if (!guest || !guest->GetCurrentTable()) continue;
    guest->IncreaseToleranceToNextLevel();
    const TPoint at = guest->GetRealPos();
    // Over the middle of the guest's top edge, 20 units higher.
    SSpecialEffectScriptParams params = At(at.x + guest->GetSpriteWidth() / 2, at.y - TUnit(20));
    mEffects.AddSpecialEffectScript(str("fx/fx_guest_is_happier.lua"), &params);
  }
}
