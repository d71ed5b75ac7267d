// The tutorial's Lua globals, each bound to its manager with the manager's
// liveness token, in the order of TTutorialManager::kLuaGlobals.
#include <lua5.1/lua.h>

#include "core/lua/binding.h"
#include "gameplay/tutorialmanager.h"

using T = TTutorialManager;

// Names and methods pair by position alone: the nth bind call takes the nth entry of kLuaGlobals.
// Inserting, removing or moving a line here needs the same change in that array, or every later
// name calls the wrong method.
void TTutorialManager::RegisterLuaGlobals(lua_State* L) {
  // One token serves all the bindings, so they share a single sign of whether this manager is
  // still there.
  const auto token = mLiveness.Token();
  int i = 0;
  // The counter is captured by reference and steps on with each call. The parameter is auto
  // because the bound methods may differ in signature.
  auto bind = [&](auto method) { CV52::jxLuaBind(L, kLuaGlobals[static_cast<size_t>(i++)], this, method, token); };
  // Takes index 0; the next line takes index 1.
  bind(&T::TextBox);
  bind(&T::TextBoxWithDelay);
  bind(&T::SetTextBoxType);
  bind(&T::HideTextBox);
  bind(&T::PlaceArrowEntity);
  bind(&T::PlaceArrow);
  bind(&T::PlaceArrowDirection);
  bind(&T::HideArrows);
  bind(&T::PlaceTutorialHand);
  bind(&T::HideTutorialHand);
  bind(&T::SetShowGiftBoxHighlight);
  bind(&T::PauseRequests);
  bind(&T::UnpauseRequests);
  bind(&T::PauseSeating);
  bind(&T::UnpauseSeating);
  bind(&T::PauseSeatingAfterDelay);
  bind(&T::PauseWaitress);
  bind(&T::UnpauseWaitress);
  bind(&T::PauseCook);
  bind(&T::UnpauseCook);
  bind(&T::PauseDishBin);
  bind(&T::UnpauseDishBin);
  bind(&T::PauseWine);
  bind(&T::UnpauseWine);
  bind(&T::PauseChampagne);
  bind(&T::UnpauseChampagne);
  bind(&T::PauseCoupleRequest);
  bind(&T::UnpauseCoupleRequest);
  bind(&T::PauseGuestTolerance);
  bind(&T::UnpauseGuestTolerance);
  bind(&T::LockDroppingInChairs);
  bind(&T::UnlockDroppingInChairs);
  bind(&T::EnableTouchDown);
  bind(&T::DisableTouchDown);
  bind(&T::RestrictSeatingToSpecificChairNumber);
  bind(&T::RestrictSeatingToSpecificChairAndTableNumbers);
  bind(&T::TurnOffRestrictedSeating);
  bind(&T::RestrictServerPickUpToGiftsOnly);
  bind(&T::RestrictServerPickUpToAppetizersOnly);
  bind(&T::RestrictServerPickUpToDinnersOnly);
  bind(&T::RestrictServerPickUpToCakeOnly);
  bind(&T::PauseServerPickup);
  bind(&T::UnpauseServerPickup);
  bind(&T::ServerCanPickUpAnything);
  bind(&T::StartDisasterEvent);
  // The 46th call, so it reads index 45: kLuaGlobals must hold at least 46 names.
  bind(&T::StartCoupleRequest);
}
