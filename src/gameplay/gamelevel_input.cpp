// The level's side of the player's input: the tap routing, the seating
// drag and the sprite actions every tap ends in.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/sound/sound.h"
#include "core/sprite/draw_state.h"
#include "gameplay/disasterevent.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/gametouchhandler.h"
#include "gameplay/requestitem.h"
#include "gameplay/seatingtouchhandler.h"
#include "gameplay/unit.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingcrasher.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay/wrappingstation.h"
#include "shell/handheldplatform.h"

using CV52::TPoint;
using CV52::TRect;

namespace {

// Compared with the object type of the item in the planner's right hand to tell a favour from
// other items.
constexpr int kFavourItem = 10;
constexpr int kDesignWidthUnits = 960;
// With the design width this gives 960 / 64 = 15 spots, the upper limit used when an arcade guest
// is lifted from the line.
constexpr int kLineSpotWidth = 64;

// A guest that is picked up loses its table, so while it is held it counts as standing here.
bool IsSeated(const TWeddingGuest* guest) { return guest->GetCurrentTable() != nullptr; }

}  // namespace

void TGameLevel::CreateTouchHandlers() {
  mSeatingTouchHandler = TSeatingTouchHandler::Create(this);
  mGameTouchHandler = TGameTouchHandler::Create(this);
}

// Sets mHoveredChair to the first chair that matches, in table order, and leaves it alone when
// none does. Callers must therefore clear it first, or an old chair would remain hovered.
void TGameLevel::FindChairUnderPoint(const TPoint& p, bool forDrag) {
  // Only the seats the tutorial allows: the drag names the table, the tap
  // routing any table. The widening is converted once per scan: a drag
  // move rescans every chair.
  const int32_t side = TUnit(20), up = TUnit(70), down = TUnit(80);
  for (const auto& table : mTables) {
    if (!table) continue;
    TRect tableRect;
    table->GetSpriteRect(&tableRect, 0);
    for (int seat = 0; seat < table->mNumSeats; ++seat) {
      if (!mTutorial.IsSeatNumberOkay(seat, forDrag ? table->mTableId : -1)) continue;
      const std::shared_ptr<TWeddingChair> chair = table->GetChair(seat);
      if (!chair) continue;
      TRect r;
      chair->GetSpriteRect(&r, -1);
      // A chair's rectangle is relative to its table, so the table's corner is added before the
      // widening. With a chair from 10 to 50 on a table at 300 and a side of 20, the hit range is
      // 290 to 370. Widened chairs can overlap; the first one found wins.
      r = TRect(r.left + tableRect.left - side, r.top + tableRect.top - up, r.right + tableRect.left + side,
                r.bottom + tableRect.top + down);
      if (r.Contains(p)) {
        mHoveredChair = chair.get();
        return;
      }
    }
  }
}

void TGameLevel::GuestsHitAt(const TPoint& p, std::vector<TWeddingGuest*>* out) {
  // The sorted copy's storage is kept between calls (main thread only).
  static thread_local std::vector<TWeddingGuest*> sorted;
  // A copy is sorted, so the order of mGuests, which HandleGuestUpdate walks by index, is not
  // disturbed.
  sorted.assign(mGuests.begin(), mGuests.end());
  TWeddingGuest::ZSortCustomerList(sorted);
  out->clear();
  // Walked backwards, so the guest the depth sort puts last is offered the tap first. Callers rely
  // on this order when they stop at the first guest that accepts.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    TWeddingGuest* guest = *it;
    const int need = guest->GetCurrentNeed();
    // Needs from tissue to rowdy can also be hit through their event icon, which is looked up by
    // the guest's event id. That widens the hit area beyond the guest and its request icon.
    const bool onEventIcon = need >= TWeddingGuest::kNeedTissue && need <= TWeddingGuest::kNeedRowdy &&
                             mBriselEvents.ContainsEventByKey(p, guest->mBriselEventId);
    if (onEventIcon || guest->GetTappingRect().Contains(p) || guest->GetRequestIconRect().Contains(p))
      out->push_back(guest);
  }
}

bool TGameLevel::OnGameTouchDown(const TPoint& p) {
  // 1.
  mHoveredChair = nullptr;
  // A true answer from this method means the tap was used. The steps below run in order of
  // priority, and the first that takes the tap ends the routing.
  if (!mTutorial.IsTouchDownEnabled()) return false;
  // 2.
  FindChairUnderPoint(p, false);
  // The chair and the bride zone are looked up before the game mode is tested, so both run outside
  // play too.
  CheckBrideZone(p);
  // 3.
  if (mGameMode != GM_PLAY && mGameMode != GM_TIMEOUT) return false;
  // 4. An empty chair takes the favour the planner holds.
  if (mHoveredChair && !mHoveredChair->getItemFavor() && !GetGuest(mHoveredChair->mTable, mHoveredChair->mSeat) &&
      mPlanner && mPlanner->mRightItem && mPlanner->mRightItem->mObjectType == kFavourItem) {
    mPlanner->AddDest(mHoveredChair);
    return true;
  }
  // 5. The heroine's talk bubble: the first tap only closes it.
  if (mTalkBubbleShown) {
    CloseBriselTalkBubble();
    return true;
  }
  // 6. to 10.
  if (OnEventTouchDown(p)) return true;
  // 11. Seated guests; standing ones are left to the seating handler.
  std::vector<TWeddingGuest*> hits;
  GuestsHitAt(p, &hits);
  for (TWeddingGuest* guest : hits) {
    if (!IsSeated(guest)) continue;
    const TRect tap = guest->GetTappingRect();
    // The guest gets the point relative to its own tapping rectangle. A guest that declines leaves
    // the tap to the next one in depth order.
    if (guest->OnGuestClicked(TPoint(p.x - tap.left, p.y - tap.top), false, false)) {
      // The click may have lifted the guest. It is moved at once to the offset OnSeatingTouchMove
      // uses, so it does not jump on the first move.
      if (mHeldGuest) mHeldGuest->SetSpritePos(static_cast<float>(p.x), static_cast<float>(p.y + TUnit(100)), -1);
      return true;
    }
  }
  // 12. and 13.
  if (OnHeadTableTouch(p)) return true;
  // 14.
  if (OnMusicTableTouch(p)) return true;
  const bool serverSelected = mActiveWaitress && mActiveWaitress->GetType() == TWeddingWaitress::kServer;
  auto wrongChoice = [this] {
    if (const auto& sound = mSoundEffects[kSndPlanningWrongChoice]) sound->Play(false, 0);
  };
  // 15. and 16.: a bin the tutorial pauses lets the routing go on.
  for (TDishBin* bin : {mTutorial.IsDishBinPaused() ? nullptr : mDishBin.get(),
                        mUseWineTable && !mTutorial.IsWinePaused() ? mWineTable.get() : nullptr}) {
    // An empty entry in the list stands for a bin that is paused or not in use. A bin that is hit
    // uses up the tap even when the server is not selected; the player then hears only the wrong
    // choice sound.
    if (!bin || !bin->IsPointWithinDishBin(p)) continue;
    if (serverSelected)
      OnSpriteAction(bin, bin->mObjectType);
    else
      wrongChoice();
    return true;
  }
  // 17.
  if (OnPlannerTableTouch(p)) return true;
  // 18.
  if (!serverSelected) return false;
  // 19.
  if (HitsFoodCounter(p)) return mItemTable->OnMouseDown(p) != 0;
  // 20.
  const CV52::TDrawSpec spec(CV52::TVec2(0.0f, 0.0f), 1.0f, CV52::THandheldPlatform::GetDrawScale(), 0);
  // The first object that is hit and answers non-zero takes the tap; one that answers zero lets
  // the search go on. An OnClicked that answers zero must not add to or remove from mObjects,
  // because this loop is still walking it.
  for (const auto& sprite : mObjects) {
    if (!sprite || !sprite->HitTest(p, spec, 0, -1)) continue;
    int answer = 0;
    if (auto* ws = dynamic_cast<TWeddingSprite*>(sprite.get()))
      answer = ws->OnClicked(p);
    else if (auto* as = dynamic_cast<TWeddingAnimSprite*>(sprite.get()))
      answer = as->OnClicked(p);
    else if (auto* sa = dynamic_cast<TWeddingStateAnim*>(sprite.get()))
      answer = sa->OnClicked(p);
    if (answer != 0) return true;
  }
  return false;
}

// Only asks whether a guest without a table is under the point; nothing is picked up or moved.
// Unlike the drag itself, it answers false in the timeout mode.
bool TGameLevel::SeatingHitTest(const TPoint& p) {
  if (mGameMode != GM_PLAY) return false;
  std::vector<TWeddingGuest*> hits;
  GuestsHitAt(p, &hits);
  return std::any_of(hits.begin(), hits.end(), [](TWeddingGuest* g) { return !IsSeated(g); });
}

bool TGameLevel::OnSeatingTouchDown(const TPoint& p) {
  if (!mTutorial.IsTouchDownEnabled()) return false;
  // Comes before the mode test, so the pointer move is handled even when the touch is then turned
  // away.
  OnMouseMove(p);
  if (mGameMode != GM_PLAY) return false;
  std::vector<TWeddingGuest*> hits;
  GuestsHitAt(p, &hits);
  for (TWeddingGuest* guest : hits) {
    // Seated guests are left to OnGameTouchDown, which in turn skips the standing ones, so one
    // guest is not clicked through both routes.
    if (IsSeated(guest)) continue;
    const TRect tap = guest->GetTappingRect();
    if (guest->OnGuestClicked(TPoint(p.x - tap.left, p.y - tap.top), false, false)) return true;
  }
  return false;
}

void TGameLevel::OnSeatingTouchMove(const TPoint& p) {
  if (mGameMode != GM_PLAY && mGameMode != GM_TIMEOUT) return;
  // The hover is found afresh on each move, even with no guest held, so it cannot outlast the
  // finger leaving a chair.
  mHoveredChair = nullptr;
  FindChairUnderPoint(p, true);
  if (!mHeldGuest) return;
  TWeddingGuest* held = mHeldGuest;
  if (mHoveredChair &&
      ((IsCrasher(*held) && held->GetCurrentTable()) || GetGuest(mHoveredChair->mTable, mHoveredChair->mSeat)))
    mHoveredChair = nullptr;
  if (mHoveredChair) {
    TRect chair;
    mHoveredChair->GetChairRect(&chair);
    // Over a free chair the guest snaps to it instead of following the finger: a chair from 100 to
    // 140 puts it at x = 120.
    held->SetSpritePos(static_cast<float>((chair.left + chair.right) / 2),
                       static_cast<float>(chair.top + held->GetSpriteHeight() / 2), -1);
    mTutorial.NotifyOfEvent(CV52::str("GUEST_OVER_CHAIR"), 0, held);
  } else {
    held->SetSpritePos(static_cast<float>(p.x), static_cast<float>(p.y + TUnit(100)), -1);
    if (IsCrasher(*held) && mExitSign) {
      TRect sign;
      mExitSign->GetSpriteRect(&sign, -1);
      // The sign's area is enlarged, most of all at the top, to make the drop easier. State 2 is
      // more than a picture: HandleGuestMouseUpAction reads it to decide that a crasher was
      // dropped on the sign.
      sign = TRect(sign.left - TUnit(20), sign.top - TUnit(40), sign.right + TUnit(20), sign.bottom + TUnit(20));
      if (sign.Contains(p)) {
        // Played only on a change of state, so that the highlight does not restart on every small
        // move of the finger.
        if (mExitSign->GetCurState() != 2) mExitSign->PlayStateInfinite(2);
      } else if (mExitSign->GetCurState() == 2) {
        mExitSign->PlayStateInfinite(1);
      }
    }
  }
  held->UpdateIconPosition(true);
}

void TGameLevel::OnSeatingTouchUp(const TPoint& p) {
  if (mGameMode != GM_PLAY && mGameMode != GM_TIMEOUT) return;
  // A last move is run at the release point, because the release is judged by the hovered chair
  // and the sign's state, and both must match where the finger went up.
  OnSeatingTouchMove(p);
  if (!mHeldGuest) return;
  mHeldGuest->SetSpritePos(static_cast<float>(p.x), static_cast<float>(p.y + mHeldGuest->GetSpriteHeight() / 2), -1);
  OnSpriteAction(mHeldGuest, 1502);
}

// The hint box is handled after the action, whatever the action answered, so it sees the state the
// tap led to.
int TGameLevel::OnSpriteAction(CV52::TSprite* sprite, int code) {
  const int answer = DispatchSpriteAction(sprite, code);
  HandleHintBoxTutorial(sprite);
  return answer;
}

int TGameLevel::DispatchSpriteAction(CV52::TSprite* sprite, int code) {
  switch (code) {
    case 1302:
    case 1304:
    case 1311:
    case 1312:
      // The one group that can answer 0: there is no active waitress, or she did not accept the
      // destination. The other codes answer 1 even when nothing came of them.
      return mActiveWaitress && mActiveWaitress->AddDest(sprite) ? 1 : 0;
    case 1303:
      // An upset bride calls the planner, whoever is selected.
      if (GetScoreTable().mBridePanic && mPlanner) {
        mPlanner->AddDest(sprite);
        mBriselEvents.RemoveBriselEventIconByEventType(1004);
        return 1;
      }
      // Without an upset bride, or without a planner, this is handled like 1313: the active
      // waitress is sent, and the answer is 1 whether or not she took the destination.
      [[fallthrough]];
    case 1313:
      if (mActiveWaitress) mActiveWaitress->AddDest(sprite);
      return 1;
    case 1307:
      // The planner is sent only while a mood boost is left. The stock is tested here but not
      // lowered, so tapping alone does not spend a boost.
      if (mNumMoodBoosts > 0 && mPlanner)
        mPlanner->AddDest(sprite);
      else if (const auto& sound = mSoundEffects[kSndPlanningWrongChoice])
        sound->Play(false, 0);
      return 1;
    case 1500:
      // The cast guards against a code sent by a sprite of another kind: the handler is skipped,
      // but the tap still counts as used.
      if (auto* guest = dynamic_cast<TWeddingGuest*>(sprite)) HandleGuestClickedAction(guest);
      return 1;
    case 1502:
      HandleGuestMouseUpAction();
      return 1;
    case 1900:
      if (auto* waitress = dynamic_cast<TWeddingWaitress*>(sprite)) HandleWaitressClickedAction(waitress);
      return 1;
    case 1308:
      if (auto* station = dynamic_cast<TWrappingStation*>(sprite)) HandleWrappingStationClickAction(station);
      return 1;
    case 1501:
      if (auto* guest = dynamic_cast<TWeddingGuest*>(sprite)) HandleGuestEventAction(guest);
      return 1;
    case 1850:
      HandleLovePotionAction();
      return 1;
    case 2000:
      HandleRemoveDisasterEventAction(dynamic_cast<TDisasterEvent*>(sprite));
      return 1;
    default:
      // 1309 and 1310 are arrival codes only.
      return 1;
  }
}

// A click either lifts the guest or sends someone to it. It is lifted when it has no table, wants
// another seat or a love match, is a crasher, or when no waitress is active.
void TGameLevel::HandleGuestClickedAction(TWeddingGuest* guest) {
  if (!guest) return;
  const int need = guest->GetCurrentNeed();
  if (!mActiveWaitress || !guest->GetCurrentTable() || need == TWeddingGuest::kNeedReseat ||
      need == TWeddingGuest::kNeedLoveMatch || IsCrasher(*guest)) {
    if (mHeldGuest) return;
    // Kept for a drop that fails: HandleGuestMouseUpAction puts the guest back at this position.
    mHeldGuestHome = guest->mPos;
    // A null origin chair means the guest came from the waiting line. The release depends on this
    // to know whether a slot in the line must be freed or an old seat restored.
    mOriginChair = nullptr;
    if (TWeddingTable* table = guest->GetCurrentTable()) {
      // The chair is taken before the table is cleared on the next line, since the seat index is
      // read from the guest's current seating.
      mOriginChair = table->GetChair(guest->GetSeatIndex()).get();
      guest->SetCurrentTable(nullptr, -1, -1);
      guest->HideMeter();
      if (IsCrasher(*guest)) guest->SaveStateBeforeReseat();
    }
    mHeldGuest = guest;
    if (const auto& sound = mSoundEffects[kSndPickupGuest]) sound->Play(false, 0);
    if (mArcade && need == TWeddingGuest::kNeedSeat) {
      TRect r;
      guest->GetSpriteRect(&r, -1);
      // Turns the centre of the sprite into a spot number: a centre at 200 units gives 200 / 64 =
      // 3. Results outside the array or past the 15 spots of the design width are not marked.
      const int spot = ((r.left + r.right) / 2) / TUnit(kLineSpotWidth);
      if (spot >= 0 && spot < kLineSpots && spot < kDesignWidthUnits / kLineSpotWidth) mLineSpotTaken[static_cast<size_t>(spot)] = true;
    }
    guest->PlayStateInfinite(0);
    mTutorial.NotifyOfEvent(CV52::str("GUEST_CLICKED"), 0, guest);
    return;
  }
  // An event on the guest goes to the planner first; only if she does not take it is the active
  // waitress considered.
  if (SendPlannerToGuestEvent(guest)) return;
  // A gift is the server's to fetch only when the tutorial lets her pick
  // gifts up.
  if (mActiveWaitress->GetType() == TWeddingWaitress::kServer && !mTutorial.IsWaitressPaused() &&
      (need != TWeddingGuest::kNeedGift || mTutorial.IsItemTypeOkayForServerToPickup(4))) {
    mActiveWaitress->AddDest(guest);
    return;
  }
  if (const auto& sound = mSoundEffects[kSndPlanningWrongChoice]) sound->Play(false, 0);
}

void TGameLevel::HandleGuestMouseUpAction() {
  TWeddingGuest* guest = mHeldGuest;
  if (guest) {
    TWeddingChair* drop = mHoveredChair;
    // A seat flagged as taken counts as no chair at all, which sends the guest back where it came
    // from.
    if (drop && drop->mTable && drop->mTable->mSeatTaken[drop->mSeat]) drop = nullptr;
    // A seat whose flag is clear but that still records a guest takes the
    // drop only when that guest can move to the chair the held one left.
    if (drop && !mOriginChair && GetGuest(drop->mTable, drop->mSeat)) drop = nullptr;
    // Letting go over the guest's own chair counts as a return, so it does not run the match
    // checks of a new seating.
    const bool ownSeat = drop && mOriginChair && drop->mTable == mOriginChair->mTable && drop->mSeat == mOriginChair->mSeat;
    if (!drop || ownSeat || mTutorial.IsLockedDropInChairs()) {
      if (IsCrasher(*guest) && mExitSign && mExitSign->GetCurState() == 2) {
        mExitSign->PlayStateInfinite(0);
        if (auto* crasher = dynamic_cast<TWeddingCrasher*>(guest)) crasher->OnKickedOut();
        // The crasher counts as done at once, but it leaves the lists only in
        // RemoveKickedOutGuests, after mRemoveMe is set.
        ++mGuestsDone;
        if (!mOriginChair) RemoveGuestFromWaitingSlot(guest);
        mTutorial.NotifyOfEvent(CV52::str("IS_KICKEDOUT"), 0, guest);
      } else {
        // A guest from the line was never taken out of its slot, so its position is all that needs
        // restoring. One lifted from a chair must get its table and seat back too.
        guest->SetSpritePos(mHeldGuestHome.x, mHeldGuestHome.y, -1);
        if (mOriginChair) {
          guest->SetCurrentTable(mOriginChair->mTable, mOriginChair->mSeat);
          guest->RestoreStateAfterReseat();
        }
      }
      guest->UpdateIconPosition(true);
      mHeldGuest = nullptr;
      mOriginChair = nullptr;
    } else {
      // A guest left in its slot would be pulled back to the entrance the next time the line is
      // laid out.
      if (!mOriginChair) RemoveGuestFromWaitingSlot(guest);
      guest->PlayState(5, 1);
      if (const auto& sound = mSoundEffects[kSndSeatGuest]) sound->Play(false, 0);
      // Looked up before the held guest is given this seat, while the seat can still name its
      // former occupant.
      TWeddingGuest* other = GetGuest(drop->mTable, drop->mSeat);
      if (other && mOriginChair) {
        other->SaveStateBeforeReseat();
        TRect origin;
        mOriginChair->GetChairRect(&origin);
        const float x = static_cast<float>((origin.left + origin.right) / 2);
        const float y = static_cast<float>(origin.bottom + (origin.bottom - origin.top) / 2 + TUnit(32));
        other->SetSpritePos(x, y, -1);
        other->mHomePos = other->mPos;
        other->SetCurrentTable(mOriginChair->mTable, mOriginChair->mSeat);
        other->UpdateIconPosition(true);
        other->ShowMeter();
        other->RestoreStateAfterReseat();
        // The exchange may fulfil a wish of the displaced guest as well, so it is checked like the
        // held one. Without such a wish, only the items carried for it need to follow.
        if (other->GetCurrentNeed() == TWeddingGuest::kNeedReseat)
          CheckNewMatch(other, true);
        else if (other->GetCurrentNeed() == TWeddingGuest::kNeedLoveMatch)
          CheckLoveMatch(other);
        else
          UpdateItemIcon(other);
        mOriginChair = nullptr;
      }
      TRect chair;
      drop->GetChairRect(&chair);
      // Centred on the chair and 32 units lower: a chair from 100 to 140 across and 200 to 260
      // down gives x = 120 and y = 230 + 32 = 262.
      guest->SetSpritePos(static_cast<float>((chair.left + chair.right) / 2),
                          static_cast<float>((chair.top + chair.bottom) / 2 + TUnit(32)), -1);
      guest->mHomePos = guest->mPos;
      // The table and seat are set before the match checks below, because those judge the guest by
      // where it now sits.
      guest->SetCurrentTable(drop->mTable, drop->mSeat);
      guest->ShowMeter();
      const int need = guest->GetCurrentNeed();
      if (need == TWeddingGuest::kNeedLoveMatch)
        CheckLoveMatch(guest);
      else if (need == TWeddingGuest::kNeedReseat)
        CheckNewMatch(guest, true);
      else
        CheckIndividualMatch(drop->mTable, guest);
      // Under the love potion the guest asks again for what it wanted.
      if (const int now = guest->GetCurrentNeed();
          IsPotionShown() && now != TWeddingGuest::kNeedDance && now != TWeddingGuest::kNeedSeat)
        DoNewItem(now, guest);
      mHeldGuest = nullptr;
      mHoveredChair = nullptr;
      mOriginChair = nullptr;
    }
  }
  // Every release, a guest held or not, re-sorts the drawing depth.
  ResetAllDepth(true);
}

// Taps on a waitress are ignored while a guest is held. The tutorial is told before the check for
// a change, so tapping the waitress already selected counts for a lesson too.
void TGameLevel::HandleWaitressClickedAction(TWeddingWaitress* waitress) {
  if (mHeldGuest || !waitress) return;
  mTutorial.NotifyOfEvent(CV52::str("WAITRESS_SELECTED"), waitress->GetType());
  if (!mActiveWaitress || waitress == mActiveWaitress.get()) return;
  if (waitress->GetType() != TWeddingWaitress::kPlanner) {
    // The tap brings a plain pointer, while mActiveWaitress shares ownership, so the matching
    // entry is searched for in the list. The planner never gets this far; a tap on her can only
    // start the love hearts.
    for (const auto& w : mWaitresses)
      if (w.get() == waitress) mActiveWaitress = w;
    if (const auto& sound = mSoundEffects[kSndSwitchWaitress]) sound->Play(false, 0);
  } else if (mLoveGuest1) {
    StartLoveHearts();
  }
}

// Finds the owning pointer for a plain one by walking mObjects. The answer is null for a sprite
// that is not in that list, so callers must test it.
std::shared_ptr<CV52::TSprite> TGameLevel::GetSpriteRef(CV52::TSprite* sprite) {
  for (const auto& entry : mObjects)
    if (entry.get() == sprite) return entry;
  return nullptr;
}

void TGameLevel::RemoveChildFromRootSprite(const std::shared_ptr<CV52::TSprite>& sprite) {
  // A sprite without a parent is skipped, so calling this for one already detached does nothing.
  if (sprite && sprite->mParent && mRootSprite) mRootSprite->RemoveChild(sprite);
}

// An item carried for a guest that changed seats is handed that guest
// again, so its marker follows.
void TGameLevel::UpdateItemIcon(TWeddingGuest* guest) {
  if (!guest) return;
  for (const auto& waitress : mWaitresses) {
    if (!waitress) continue;
    for (const auto* hand : {&waitress->mLeftItem, &waitress->mRightItem})
      if (*hand && (*hand)->mGuest == guest) (*hand)->SetGuest(guest);
  }
}

std::shared_ptr<TWeddingGuest> TGameLevel::MakeGuestOfType(int type) {
  if (!IsCrasherType(type)) return TWeddingGuest::Create(507);
  // The exit sign is made with the first crasher and shared by later ones. A level without
  // crashers has none, which is why each use elsewhere tests mExitSign first.
  if (!mExitSign) {
    mExitSign = TWeddingStateAnim::Create(507);
    // The order of this list gives the state numbers used elsewhere: 0 idle, 1 moving, 2
    // highlighted. Reordering it would break the drop test on the sign.
    for (const char* state : {"objects/exit_sign/sign_idle", "objects/exit_sign/sign_moving",
                              "objects/exit_sign/sign_highlight"})
      mExitSign->AddState(CV52::str(state));
    mExitSign->mFrameTime = 50;
    mExitSign->PlayStateInfinite(0);
    AddObject(mExitSign, false);
    mExitSign->SetSpritePos(DeviceX(925), DeviceY(30), -1);
  }
  return TWeddingCrasher::Create(507);
}

void TGameLevel::RemoveKickedOutGuests() {
  // The index moves on only when nothing was erased. After erasing entry 2, the next guest sits at
  // 2 and must be looked at there.
  for (size_t i = 0; i < mGuests.size();) {
    TWeddingGuest* guest = mGuests[i];
    if (!guest || !guest->mRemoveMe) {
      ++i;
      continue;
    }
    mGuests.erase(mGuests.begin() + static_cast<std::ptrdiff_t>(i));
    // These lists hold plain pointers to the guest, so they are cleaned while it still exists. The
    // waiting slots are not touched here: HandleGuestMouseUpAction frees the slot of a crasher
    // taken from the line.
    mDepthSprites.erase(std::remove(mDepthSprites.begin(), mDepthSprites.end(), guest), mDepthSprites.end());
    mActiveGuests.erase(std::remove(mActiveGuests.begin(), mActiveGuests.end(), guest), mActiveGuests.end());
    guest->KillIcon();
    // The object list owns it: the last step.
    const std::shared_ptr<CV52::TSprite> ref = GetSpriteRef(guest);
    // The local reference keeps the guest alive while it is detached from the root sprite and
    // erased from mObjects.
    if (ref) {
      RemoveChildFromRootSprite(ref);
      mObjects.erase(std::remove(mObjects.begin(), mObjects.end(), ref), mObjects.end());
    }
  }
}
