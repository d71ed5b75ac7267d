// TGameLevel's deliveries and visits: what a server or the planner does on
// arriving where she was sent. A server hands a guest the course or drink
// it waits for (scored with the delivery combo), takes a guest's gift or
// song request, fetches a glass at the wine table, delivers gifts at the
// head table or the gift table and dumps dishes at the bin; the planner
// calms the bride, rights the cake table, solves a guest's tissue, coffee
// or rowdy problem and pours champagne from her table.
#include <memory>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "core/sound/sound.h"
#include "gameplay/caketable.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/guestbook.h"
#include "gameplay/movingparticle.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"

using CV52::str;
using CV52::TPoint;
using CV52::TRect;

namespace {

// After the last course the guest goes to the dance floor this much later;
// a guest with a cake serving still due waits as long for it.
constexpr int32_t kAfterLastCourseMs = 5000;

// The need a carried item of `kind` serves; -1 for none.
int NeedServedBy(int kind) {
  // Kinds left to the default, such as gifts and song lists, are handed on at a table or taken
  // from a guest, not served as a need.
  switch (kind) {
    case TGameLevel::kItemAppetizer: return TWeddingGuest::kNeedAppetizer;
    case TGameLevel::kItemDinner: return TWeddingGuest::kNeedDinner;
    case TGameLevel::kItemCake: return TWeddingGuest::kNeedCake;
    case TGameLevel::kItemDrink: return TWeddingGuest::kNeedDrink;
    default: return -1;
  }
}

// ResolveEvent asks this before it looks at the other guest types, and both ends of the range
// count.
bool IsBridesmaid(const TWeddingGuest& guest) { return guest.mGuestType >= 6 && guest.mGuestType <= 8; }

// Returns the character's own slot by reference, so the handle seen through it changes once the
// hand is emptied. Copy it if the item is needed after that.
std::shared_ptr<TRequestItem>& Hand(TWeddingWaitress* character, bool right) {
  return right ? character->mRightItem : character->mLeftItem;
}

void EmptyHand(TWeddingWaitress* character, bool right) {
  if (right)
    character->ClearRightItem();
  else
    character->ClearLeftItem();
}

TPoint Centre(const TRect& r) { return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

}  // namespace

// ---------------------------------------------------------------- scoring

int TGameLevel::UpdateDeliveryCombo(int kind) {
  // A kind outside this range neither extends nor breaks the run, and the caller gets the current
  // count back. The test relies on the order of the item constants.
  if (kind < kItemAppetizer || kind > kItemGift) return mComboCount;
  // One run is shared by all kinds in the range: dinner, dinner, cake returns 1, 2, 1, and a gift
  // delivered between two dinners starts the dinners over.
  if (kind == mComboKind) {
    ++mComboCount;
  } else {
    mComboKind = kind;
    mComboCount = 1;
  }
  return mComboCount;
}

// Pays a flat kFixPoints and leaves the delivery combo alone, so a fix between two equal
// deliveries does not end their run.
void TGameLevel::ScoreFix(TPoint at) {
  AddParticle(kFixPoints, at, 20, nullptr, str("scoreFix"), false);
  AddLevelScore(kFixPoints);
}

// ---------------------------------------------------------------- a server at a guest

void TGameLevel::VisitGuest(TWeddingGuest* guest, TWeddingWaitress* character) {
  if (!guest || !character) return;
  // Read once, before the delivery changes the guest: the plate and the last-request test below
  // must use the need being served, not the one set afterwards.
  const int need = guest->GetCurrentNeed();
  bool delivered = false;
  // A guest in either state is served nothing and the items stay in hand, but the gift and song
  // part below can still run.
  const bool takes = guest->GetCurrentAction() != TWeddingGuest::kActionCoupleRequest &&
                     guest->GetCurState() != TWeddingGuest::kStateEating;
  // The right hand is tried first and the loop ends at the first match, so a visit delivers one
  // item even if both hands hold what the guest wants.
  for (const bool right : {true, false}) {
    if (!takes) break;
    // Held by value: emptying the hand drops the character's handle.
    const std::shared_ptr<TRequestItem> item = Hand(character, right);
    if (!item) continue;
    const int kind = item->mObjectType;
    if (NeedServedBy(kind) != need) continue;
    guest->SetPlate(need, false);
    PlayOnce(mSoundEffects[kind == kItemDrink ? kSndBringDrink : kSndDeliverFood]);
    guest->ResetTolerance();
    // The eating state also makes `takes` false, so no further item is accepted until the guest
    // leaves it.
    if (kind >= kItemAppetizer && kind <= kItemCake) guest->PlayStateInfinite(TWeddingGuest::kStateEating);
    guest->KillIcon();
    // Serving the need that equals mLastRequest ends the meal, unless it is cake with servings
    // still due. Then only the timers are set, and the guest is not yet counted in mGuestsDone.
    if (need == mLastRequest) {
      if (need == TWeddingGuest::kNeedCake && guest->mCakeCount > 0) {
        // Another serving of cake is still to come.
        guest->mNeedTimer = kAfterLastCourseMs;
        guest->mDanceWaitTimer = kAfterLastCourseMs;
      } else {
        guest->SetCurrentAction(TWeddingGuest::kActionDoneEating);
        guest->mDanceWaitTimer = kAfterLastCourseMs;
        guest->SetCurrentNeed(TWeddingGuest::kNeedWaitToDance);
        ++mGuestsDone;
      }
    }
    if (kind >= kItemAppetizer && kind <= kItemGift) {
      // Set before the guest goes to the guest book, so the book is handed a guest that already
      // has this bonus.
      guest->SetBonus(kind, true);
      if (mGuestBook) mGuestBook->SetGuest(guest);
    }
    // Without a parent the delivery still goes through, but it pays nothing and does not advance
    // the combo.
    if (guest->mParent) {
      int points = mDrinkPoints;
      const char* textKey = "scoreDrink";
      const char* comboKey = "";
      switch (kind) {
        case kItemAppetizer: points = mAppetizerPoints, textKey = "scoreAppetizer", comboKey = "appetizerCombo"; break;
        case kItemDinner: points = mDinnerPoints, textKey = "scoreDinner", comboKey = "dinnerCombo"; break;
        case kItemCake: points = mCakePoints, textKey = "scoreCake", comboKey = "cakeCombo"; break;
        default: break;
      }
      // A drink skips the combo: dinner, drink, dinner still makes the second dinner number 2 in
      // its run.
      const int run = kind == kItemDrink ? 0 : UpdateDeliveryCombo(kind);
      const TPoint at = GetTopCenterPoint(guest);
      // The multiplier applies to the current delivery only. Three dinners in a row pay 1, 2 and 3
      // times mDinnerPoints, six times in total.
      if (run < 2) {
        AddParticle(points, at, 2, nullptr, str(textKey), false);
        AddLevelScore(points);
      } else {
        AddParticle(run, at, 18, nullptr, str(comboKey), false);
        AddParticle(points * run, at, 2, nullptr, str(), false);
        AddLevelScore(points * run);
      }
    }
    // The tutorial hears of the item before the hand is emptied, through the copied handle.
    mTutorial.NotifyOfEvent(str("ITEM_DELIVERED"), kind, item);
    EmptyHand(character, right);
    delivered = true;
    break;
  }
  // Reached only if nothing was delivered on this visit. The one tutorial check, asked for gifts,
  // governs song requests too.
  if (!delivered && mTutorial.IsItemTypeOkayForServerToPickup(kItemGift)) {
    // A gift, then a song request, into the first empty hand.
    struct SHandOver {
      int need;
      int kind;
      const char* image;
    };
    for (const SHandOver& h : {SHandOver{TWeddingGuest::kNeedGift, kItemGift, "objects/item_gift"},
                               SHandOver{TWeddingGuest::kNeedMusic, kItemSongList, "objects/item_list"}}) {
      // The visible icon marks a request not yet collected. Hiding it below keeps a later visit
      // from creating the same item again.
      if (guest->GetCurrentNeed() != h.need || !guest->mCurIcon || !guest->mCurIcon->mVisible) continue;
      const bool right = !character->mRightItem;
      // With both hands full nothing is taken, and the icon stays visible for another visit.
      if (!right && character->mLeftItem) continue;
      guest->mCurIcon->SetVisible(false);
      auto item = TRequestItem::Create(0);
      item->mLevel = this;
      item->LoadObj(str(h.image), false);
      item->SetType(h.kind);
      item->SetGuest(guest);
      if (right)
        character->SetRightItem(item);
      else
        character->SetLeftItem(item);
      if (h.kind == kItemGift) PlayOnce(mSoundEffects[kSndPickupUpGift]);
      mTutorial.NotifyOfEvent(str("ITEM_PICKEDUP"), h.kind, item);
      guest->ResetTolerance();
      // A gift's icon is only hidden, while a song request's is removed altogether.
      if (h.kind == kItemSongList) guest->RemoveIcon();
    }
  }
  // The visit uses up one click whether or not anything changed hands.
  guest->SetClick(guest->GetClick() - 1);
}

// ---------------------------------------------------------------- the planner at a guest

void TGameLevel::ResolveEvent(TWeddingGuest* guest, TWeddingWaitress* planner) {
  if (!guest) return;
  // Kept because ResetNeed replaces the guest's need further down. Any need other than these three
  // ends the call with no score and no metrics.
  const int need = guest->GetCurrentNeed();
  if (need != TWeddingGuest::kNeedTissue && need != TWeddingGuest::kNeedCoffee && need != TWeddingGuest::kNeedRowdy)
    return;
  // Counted ahead of the guest-type branches, so a bridesmaid who merely sits down again counts as
  // a solved event too.
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddBriselEventSolved();
  CountLevelMetric(str("BriselEventsCompleted"));
  if (planner) planner->mBusy = true;
  const int type = guest->mGuestType;
  if (IsBridesmaid(*guest)) {
    // This early return leaves the leader's event in place, so calming a follower does not end it.
    if (!guest->mRowdy) {
      // One of the party who did not start it: she only sits down again.
      guest->EnterParty(false);
      ScoreFix(GetTopCenterPoint(guest));
      return;
    }
    // The key pairs the event number with the guest's own mBriselEventId, as in the other two
    // branches.
    mBriselEvents.RemoveBriselEventByKey(1007, guest->mBriselEventId);
    mTutorial.NotifyOfEvent(str("BRISEL_EVENT_SOLVED"), TTutorialManager::kRowdyLeader);
    guest->StopRowdy();
  } else if (type == 15 || type == 17 || type == 18) {
    mBriselEvents.RemoveBriselEventByKey(1006, guest->mBriselEventId);
    mTutorial.NotifyOfEvent(str("BRISEL_EVENT_SOLVED"), TTutorialManager::kUncleDrunk);
  } else if (type == 16) {
    // The handle is dropped once the sound is killed, so a later call finds none and skips this.
    if (mSoundEffects[kSndAuntSobs] && guest->mCrySound) {
      guest->mCrySound->Kill(0);
      guest->mCrySound.reset();
    }
    mBriselEvents.RemoveBriselEventByKey(1005, guest->mBriselEventId);
    mTutorial.NotifyOfEvent(str("BRISEL_EVENT_SOLVED"), TTutorialManager::kAuntCrying);
  }
  // A solved tissue or coffee request no longer wears on the table.
  if (TWeddingTable* table = guest->GetCurrentTable()) {
    // Chosen by the solved need, not by guest type. The tests against zero keep the counters from
    // going negative.
    if (need == TWeddingGuest::kNeedCoffee && table->mOpenCoffeeRequests > 0) --table->mOpenCoffeeRequests;
    if (need == TWeddingGuest::kNeedTissue && table->mOpenTissueRequests > 0) --table->mOpenTissueRequests;
  }
  guest->Stop();
  guest->PlayState(TWeddingGuest::kStateIdle, 1);
  guest->ResetTolerance();
  // The problem's balloon goes before the next need shows its own.
  guest->RemoveIcon();
  // ResetNeed runs first, and its result is what DoNewItem receives.
  DoNewItem(guest->ResetNeed(), guest);
  ScoreFix(GetTopCenterPoint(guest));
}

// ---------------------------------------------------------------- stations

void TGameLevel::VisitWineTable(TWeddingWaitress* character) {
  // The click is used up before any check, so a visit that yields no glass still consumes it.
  DropOneClick(mWineTable.get());
  if (!mUseWineTable || !character) return;
  // One waiting guest or the couple is enough. Glasses already carried are not counted, so a
  // server can fill both hands over two visits.
  bool wanted = GetScoreTable().GetNeedOfCouple() == TWeddingGuest::kNeedDrink;
  for (const TWeddingGuest* guest : mGuests)
    if (guest && guest->GetCurrentNeed() == TWeddingGuest::kNeedDrink) wanted = true;
  if (!wanted || character->GetType() != TWeddingWaitress::kServer) return;
  const bool right = !character->mRightItem;
  if (!right && character->mLeftItem) return;
  auto glass = TRequestItem::Create(0);
  glass->mLevel = this;
  glass->LoadObj(str("food/wineglass"), true);
  glass->SetType(kItemDrink);
  if (right)
    character->SetRightItem(glass);
  else
    character->SetLeftItem(glass);
  PlayOnce(mSoundEffects[kSndPickupFood]);
}

void TGameLevel::DeliverGifts(TWeddingWaitress* character, TPoint at) {
  if (!character) return;
  // Both hands are read before either is emptied: inside the loop the right hand would already be
  // empty when the left one's turn came, and `both` would be lost.
  const bool right = character->mRightItem && character->mRightItem->mObjectType == kItemGift;
  const bool left = character->mLeftItem && character->mLeftItem->mObjectType == kItemGift;
  const bool both = right && left;
  for (const bool rightHand : {true, false}) {
    if (!(rightHand ? right : left)) continue;
    // Each gift advances the run by itself. Two gifts on a fresh run pay 1 and 2 times
    // mGiftPoints, three times in total.
    const int run = UpdateDeliveryCombo(kItemGift);
    mTutorial.NotifyOfEvent(str("ITEM_DELIVERED"), kItemGift, Hand(character, rightHand));
    EmptyHand(character, rightHand);
    TPoint p = at;
    // Two gifts get separate pop-ups, the right one shifted left and the left one shifted right
    // and down, so that they do not overlap.
    if (both) {
      p.x += rightHand ? -TUnit(60) : TUnit(60);
      if (!rightHand) p.y += TUnit(30);
    }
    if (run < 2) {
      // With two gifts this can only be the right one, since the left one is then at least second
      // in the run.
      if (both) p.y -= TUnit(20);
      AddParticle(mGiftPoints, p, 2, nullptr, str("scoreGift"), false);
      AddLevelScore(mGiftPoints);
    } else {
      AddParticle(run, p, 18, nullptr, str("giftCombo"), false);
      AddParticle(mGiftPoints * run, p, 2, nullptr, str(), false);
      AddLevelScore(mGiftPoints * run);
    }
    PlayOnce(mSoundEffects[kSndDeliverGift]);
  }
}

void TGameLevel::VisitScoreTable(CV52::TSprite* table, TWeddingWaitress* character) {
  DropOneClick(table);
  if (!character) return;
  TScoreTable& head = GetScoreTable();
  // Only the planner calms the bride. The visit then carries on to DeliverGifts, so a gift she
  // holds is handed over too.
  if (character->GetType() == TWeddingWaitress::kPlanner && head.mBridePanic) {
    character->mBusy = true;
    head.FixBride();
    // Fixed spot in design units plus the device padding, used unless the head table has chairs
    // for guests; then the centre of its sprite replaces it.
    TPoint at(TUnit(620 + 40) + CV52::THandheldPlatform::GetDevicePaddingX(),
              TUnit(170 - 20) + CV52::THandheldPlatform::GetDevicePaddingY());
    if (head.HasChairsForGuests()) {
      TRect r;
      head.GetSpriteRect(&r, -1);
      at = Centre(r);
    }
    ScoreFix(at);
  }
  TPoint at = GetTopCenterPoint(character);
  at.y += TUnit(40);
  DeliverGifts(character, at);
}

void TGameLevel::VisitGiftTable(TWeddingWaitress* character) {
  if (!character) return;
  // The gift table is the destination she reached.
  if (character->HasCurrentDest()) DropOneClick(character->GetCurrentDest().mSprite);
  TPoint at = GetTopCenterPoint(character);
  // Device pixels, not design units, as the table's pop-ups always were.
  at.y += 35;
  DeliverGifts(character, at);
}

void TGameLevel::VisitDishBin(TWeddingWaitress* character) {
  DropOneClick(mDishBin.get());
  if (!character || character->GetType() != TWeddingWaitress::kServer) return;
  int dumped = 0;
  for (const bool right : {true, false}) {
    // A reference to the slot, not a copy, so it must not be read once EmptyHand has run.
    const std::shared_ptr<TRequestItem>& item = Hand(character, right);
    if (!item || item->mObjectType == kItemGift || item->mObjectType == kItemSongList) continue;
    EmptyHand(character, right);
    ++dumped;
  }
  // With mBoostUsed set, the hands are still emptied but there is no sound, penalty or pop-up.
  if (dumped == 0 || mBoostUsed) return;
  PlayOnce(mSoundEffects[kSndWastedItem]);
  // Negative, so adding it lowers the score: two dumped items give -2 * kDumpPenalty, in one
  // pop-up.
  const int penalty = -kDumpPenalty * dumped;
  AddLevelScore(penalty);
  TRect r;
  character->GetSpriteRect(&r, -1);
  AddParticle(penalty, TPoint(r.left - TUnit(40), r.top), 2, nullptr,
              str(dumped == 1 ? "dumpedFoodSingular" : "dumpedFoodPlural"), true);
}

// ---------------------------------------------------------------- the planner's table and fixes

void TGameLevel::VisitBriselTable(TWeddingWaitress* character) {
  DropOneClick(mBriselTable.get());
  if (!character || character->GetType() != TWeddingWaitress::kPlanner || mNumMoodBoosts < 1) return;
  // Lowered first so that the new count is the index of the glass to remove. With 5 boosts and 3
  // glasses, the first two uses remove none, and the next three remove glasses 2, 1 and 0.
  --mNumMoodBoosts;
  // The level file may promise more boosts than the table has glasses: the
  // glasses go only once the count is within them.
  if (mNumMoodBoosts < static_cast<int32_t>(mChampagneGlasses.size()))
    RemoveChildFromRootSprite(mChampagneGlasses[static_cast<size_t>(mNumMoodBoosts)]);
  character->mBusy = true;
  mEffects.AddSpecialEffectScript(str("fx/fx_champagne_mood_boost.lua"), nullptr);
  PlayOnce(mSoundEffects[kSndChampagneMoodBoost]);
  MoodBoost();
}

void TGameLevel::MoodBoost() {
  mTutorial.NotifyOfEvent(str("MOOD_BOOST"), 0);
  for (TWeddingGuest* guest : mGuests) {
    // Guests on a seat or dancing get neither the tolerance nor the effect.
    if (!guest || guest->IsOnSeat() || guest->GetCurrentAction() == TWeddingGuest::kActionDancing) continue;
    guest->IncreaseToleranceToNextLevel();
    const TPoint at = guest->GetRealPos();
    SSpecialEffectScriptParams params;
    // Centred over the guest: at x 100 with a width of 60, the effect plays at x 130.
    params.mPos = CV52::TVec2(static_cast<float>(at.x + guest->GetSpriteWidth() / 2),
                              static_cast<float>(at.y - TUnit(20)));
    mEffects.AddSpecialEffectScript(str("fx/fx_guest_is_happier.lua"), &params);
  }
}

// Does not check whether the cake is tipping: each call with a cake table scores and counts a
// solved event, so call it only when there is something to fix.
void TGameLevel::FixCakeTable() {
  if (!mCakeTable) return;
  mCakeTable->FixCake();
  if (mPlanner) mPlanner->mBusy = true;
  ScoreFix(GetTopCenterPoint(mCakeTable.get()));
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddBriselEventSolved();
  mTutorial.NotifyOfEvent(str("BRISEL_EVENT_SOLVED"), TTutorialManager::kCakeTipping);
}
