// A level of its own (the guest fixture's) with its two characters: the
// planner standing on the floor and the server, the one selected, as a
// level in play has them; for the tests of what the planner is sent to.
#pragma once

#include <memory>

#include "gameplay/gamelevel.h"
#include "gameplay/weddingwaitress.h"
#include "weddingguest_fixture.h"

namespace guesttest {

class StaffedGuestTest : public GuestTest {
 protected:
  // The planner (at 200, 400 in the level's scene) and the server made and
  // given to the level.
  void AddStaff() {
    mPlanner = TWeddingWaitress::Create(10510);
    mPlanner->mLevel = mLevel;
    mPlanner->SetType(TWeddingWaitress::kPlanner);
    mLevel->mRootSprite->AddChild(mPlanner);
    mPlanner->SetSpritePos(200.0f, 400.0f, -1);
    mLevel->mPlanner = mPlanner;
    mServer = TWeddingWaitress::Create(506);
    mServer->mLevel = mLevel;
    mServer->SetType(TWeddingWaitress::kServer);
    mLevel->mActiveWaitress = mServer;
    mLevel->mWaitresses = {mPlanner, mServer};
  }
  // The level lets go of them before they go.
  void DropStaff() {
    mLevel->mWaitresses.clear();
    mLevel->mActiveWaitress.reset();
    mLevel->mPlanner.reset();
    mPlanner.reset();
    mServer.reset();
  }

  std::shared_ptr<TWeddingWaitress> mPlanner, mServer;
};

}  // namespace guesttest
