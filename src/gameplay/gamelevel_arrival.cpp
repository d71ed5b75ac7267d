// The characters' walk each tick and the visit an arrival runs.
#include <memory>

#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingwaitress.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

// Walks each character forward by one tick and, on arrival, runs the visit that suits what was
// reached: a guest, a scripted event, a table or a requested item. The planner and the servers
// share the walk but part at the visit: she resolves a guest's event, they serve the guest.
// HandleBriselUpdate counts down her idle timer before she moves. The destination stays current
// during the visit and is dropped by MoveToNextDest at the very end, so a visit must not rely on
// it being gone already.
void TGameLevel::UpdateWaitress(unsigned elapsed) {
  for (size_t i = 0; i < mWaitresses.size(); ++i) {
    // Held by value: a visit may change the list.
    const std::shared_ptr<TWeddingWaitress> character = mWaitresses[i];
    if (!character) continue;
    const bool planner = character->GetType() == TWeddingWaitress::kPlanner;
    // 1. A server the tutorial holds back neither walks nor arrives.
    if (planner) HandleBriselUpdate(elapsed, character.get());
    if (!planner && mTutorial.IsWaitressPaused()) continue;
    // 2.
    const bool hadDest = character->HasCurrentDest();
    // An arrival counts only for a character who had a destination before this step and still has
    // one after it, so the state is read on both sides of the call.
    const bool arrived = character->UpdatePos(elapsed);
    // 3. and 4.
    if (!hadDest) {
      character->MoveOutOfTheWayAfterSomeTime(elapsed);
      continue;
    }
    if (!arrived || !character->HasCurrentDest()) continue;
    const TWeddingWaitress::SDestination dest = character->GetCurrentDest();
    if (dest.mGuest) {
      // 5.
      TWeddingGuest* guest = dest.mGuest;
      if (!planner) {
        VisitGuest(guest, character.get());
        // Read after the visit, so the idle place follows the table the guest has by then; a guest
        // without one leaves the idle place as it was.
        if (guest->GetCurrentTable()) {
          character->SetPlaceToGoWhenIdle(guest);
          character->mGoToIdlePlace = true;
        }
      } else {
        guest->SetClick(guest->GetClick() - 1);
        ResolveEvent(guest, character.get());
      }
    } else if (dest.mSprite) {
      // 6.
      if (!planner) character->mGoToIdlePlace = false;
      CV52::TSprite* sprite = dest.mSprite;
      auto* object = dynamic_cast<TWeddingObject*>(sprite);
      // A sprite that is no wedding object gets -1, matches no case below and ends in the default
      // branch.
      const int type = object ? object->mObjectType : -1;
      if (planner && object && TBriselEventManager::IsDynamicBriselEvent(type)) {
        // Only the planner fixes a scripted event; she works at it a while.
        mBriselEvents.FixDynamicBriselEvent(type);
        character->mBusy = true;
      } else if (type == 1302) {
        VisitMusicTable(sprite, character.get());
      } else if (mDishBin && sprite == mDishBin.get()) {
        VisitDishBin(character.get());
      } else if (mUseWineTable && mWineTable && sprite == mWineTable.get()) {
        VisitWineTable(character.get());
      } else if (mBriselTable && sprite == mBriselTable.get()) {
        VisitBriselTable(character.get());
      } else {
        // Adds up to 780 by 190 design units plus the padding, to the right of and a little below
        // the head table's usual spot at 620 by 170.
        const CV52::TPoint headIdle(
            TUnit(620) + CV52::THandheldPlatform::GetDevicePaddingX() + TUnit(160),
            TUnit(170) + CV52::THandheldPlatform::GetDevicePaddingY() + TUnit(20));
        switch (type) {
          case 1310: VisitChairTable(character.get(), sprite); break;
          case 1309: VisitLetterFavor(character.get()); break;
          case 1308: VisitWrappingStation(character.get()); break;
          // Only the planner is sent to the disaster, the cake and the
          // speaker.
          case 1000:
          case 1001: FixDisasterEvent(); break;
          case 1002: FixCakeTable(); break;
          case 1003: FixSpeaker(); break;
          case 1303:
            VisitScoreTable(sprite, character.get());
            character->SetPlaceToGoWhenIdle(headIdle);
            character->mGoToIdlePlace = true;
            break;
          case 1313:
            VisitGiftTable(character.get());
            character->SetPlaceToGoWhenIdle(headIdle);
            character->mGoToIdlePlace = true;
            break;
          // No visit is run for this type; the character just goes on to the next destination.
          case 1304: break;
          default:
            if (dynamic_cast<TRequestItem*>(sprite)) VisitRequestItem(sprite, character.get());
            break;
        }
      }
    }
    character->MoveToNextDest();
  }
}

// The planner's idle gestures come 5 to 7 seconds apart.
void TGameLevel::HandleBriselUpdate(unsigned elapsed, TWeddingWaitress* planner) {
  // The cast keeps the sum signed, so a long tick can pass zero: 1000 left less 1200 gives -200
  // and the gesture plays. The overshoot is not carried into the next wait.
  mPlannerIdleTimer -= static_cast<int32_t>(elapsed);
  if (mPlannerIdleTimer >= 1) return;
  mPlannerIdleTimer = Utilities::GetRandomRange(5000, 7000);
  if (planner) planner->DoAmbient();
}
