// The venue map opened on the sample content through the level harness, on
// the phone or the tablet profile: the game's Lua numbers (the screen size
// the map's script lays the strip out by) as the game's start gives them, the screen flow started, and the map
// opened as a front-end button opens it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/gameluaglobals.h"
#include "app/settings.h"
#include "frontend/choosewedding.h"
#include "frontend/metamap.h"
#include "game/support/level_harness.h"
#include "mobile/utilities/unitscale.h"
#include "shell/handheldplatform.h"

namespace frontendtest {

using namespace CV52;

class MapHarness : public leveltest::LevelHarness {
 protected:
  void SetUp() override {
    leveltest::LevelHarness::SetUp();
    if (HasFatalFailure()) return;
    RegisterGameLuaGlobals();
    SetGameLuaNumbers();
    ASSERT_TRUE(StartContent());
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu" || TopModalName() == "firstscreen"; }, 50));
  }
  // Opens the map with `released` venues of 6 to 15 already revealed (10:
  // no reveal) and `venue` current.
  TMetaMap* OpenMap(int released = 10, int venue = 1) {
    TSettings::GetInstance()->SetNumIAPVenuesReleased(released);
    TSettings::GetInstance()->SetCurrentVenue(venue);
    OpenScreen("scripts/metamap.lua");
    if (!TickUntil([this] { return TopModalName() == "metamap_window" && TMetaMap::GetInstance(); }, 50))
      return nullptr;
    return TMetaMap::GetInstance();
  }
  // Opens the level choice of the current venue over the map, as a tap on
  // the venue at the anchor does.
  TChooseWedding* OpenLevelChoice() {
    OpenScreen("scripts/levelselection.lua");
    if (!TickUntil([this] { return TopModalName() == "LevelSelectionDialog"; }, 50)) return nullptr;
    return TWindow::GetCast<TChooseWedding>(FindWindow("levels"));
  }
  // The venue id of the selected slot, 0 for none.
  static int Selected(const TMetaMap* map) { return map->mSelectedVenue ? map->mSelectedVenue->mVenueId : 0; }
  // Ticks until the strip rests (free, no velocity, no target, not
  // revealing).
  bool Settle(TMetaMap* map, int maxTicks = 500) {
    return TickUntil(
        [map] { return map->mAutoState == 0 && map->mVelocity == 0.0f && !map->mRevealing && !map->mDragging; },
        maxTicks);
  }
  static float Speed() { return THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale(); }
  int AnchorX(const TMetaMap* map) const { return static_cast<int>(map->mAnchorX); }
  int CakeY(const TMetaMap* map) const { return static_cast<int>(map->mVenues[0].mInitY); }
};

// The same on the tablet profile.
class MapHarnessTablet : public MapHarness {
 protected:
  MapHarnessTablet() { mOptions.ipad = true; }
};

}  // namespace frontendtest
