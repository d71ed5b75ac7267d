// The end of loading and the wind-down after the last guest, on the sample
// level (with a wedding crasher in place of its sixth guest) played through
// the level harness: loading leaves the figures stacked by depth before
// play starts; in the wind-down the figures are restacked as they move, a
// crasher thrown out leaves the level at once, and a pop-up an arrival
// makes starts on the next tick, as in play.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "game/gameplay/visits_fixture.h"
#include "gameplay/statuswidget.h"
#include "gameplay/weddingstateanim.h"

namespace {

using namespace CV52;
using visitstest::Centre;
using visitstest::kCrasherInPlaceOfTheSixthGuest;
using visitstest::VisitsLevel;

class WindDown : public VisitsLevel {
 protected:
  // The exit sign's three states, a frame of the fire's picture each: the
  // sample has no pictures of its own for the sign.
  WindDown() : VisitsLevel(kCrasherInPlaceOfTheSixthGuest) {
    jxTestWriteFile(mOverlay + "/objects/exit_sign/fire.png", SampleAsset("problems/fire/fire.png"));
    for (const char* state : {"sign_idle", "sign_moving", "sign_highlight"}) {
      jxTestWriteFile(mOverlay + "/objects/exit_sign/" + state + ".xml",
                      std::string("<sequence name=\"") + state +
                          "\"><img name=\"fire.png\" w=\"192\" h=\"64\"/><framelist>"
                          "<frame x=\"0\" y=\"0\" w=\"64\" h=\"64\" regx=\"32\" regy=\"64\"/></framelist></sequence>");
    }
  }

  // The last guest is done: the next play tick starts the wind-down.
  bool EndPlay(TGameLevel* level) {
    level->mGuestsDone = level->mGuestCount;
    return TickUntil([&] { return level->GetGameMode() == TGameLevel::GM_TIMEOUT; }, 3);
  }
  static bool Listed(const std::vector<TWeddingGuest*>& list, const TWeddingGuest* guest) {
    return std::find(list.begin(), list.end(), guest) != list.end();
  }
  static bool Listed(const std::vector<TSprite*>& list, const TSprite* sprite) {
    return std::find(list.begin(), list.end(), sprite) != list.end();
  }
  // The gift's points pop-ups among these.
  static size_t Gifts(const std::list<std::shared_ptr<TMovingParticle>>& list) {
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), [](const auto& p) {
      return p && p->GetTextChild() && std::string(p->GetTextChild()->GetText().get_utf8()).find("Gift") !=
                                           std::string::npos;
    }));
  }
};

TEST_F(WindDown, LoadingEndsWithTheFiguresStackedByDepth) {
  ASSERT_TRUE(StartContent());
  Ticks(3);
  OpenLevel(1, 0);
  // The tick after stage 8: loading is done but for the last stage, and
  // no play tick has restacked anything yet.
  TGameLevel* level = nullptr;
  ASSERT_TRUE(TickUntil(
      [&] {
        level = Level();
        return level && level->GetLoadStage() == 9;
      },
      100));
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_LOADING);
  const std::vector<TSprite*>& depth = level->mDepthSprites;
  ASSERT_GT(depth.size(), 6u) << "the guests, the tables and the characters";
  for (size_t i = 1; i < depth.size(); ++i)
    EXPECT_LT(depth[i - 1]->mLayer, depth[i]->mLayer) << "figure " << i << " of " << depth.size();
  EXPECT_EQ(depth.front()->mLayer, TGameLevel::kFirstDepthLayer);
  EXPECT_EQ(level->mStatusWidget->mLayer, TGameLevel::kStatusPanelLayer);
}

TEST_F(WindDown, FiguresAreRestackedAsTheyMove) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(EndPlay(level));
  // Two guests of the line, one row behind the other, change places.
  TWeddingGuest* front = level->mWaitingSlots[0];
  TWeddingGuest* back = level->mWaitingSlots[3];
  ASSERT_TRUE(front && back);
  ASSERT_LT(back->mPos.y, front->mPos.y);
  ASSERT_LT(back->mLayer, front->mLayer) << "the row behind is drawn first";
  const TVec2 frontAt = front->mPos, backAt = back->mPos;
  front->SetSpritePos(backAt.x, backAt.y, -1);
  back->SetSpritePos(frontAt.x, frontAt.y, -1);
  Tick();
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_TIMEOUT);
  EXPECT_LT(front->mLayer, back->mLayer) << "the guest now behind is drawn first";
}

TEST_F(WindDown, ACrasherThrownOutLeavesTheLevelAtOnce) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWeddingGuest* crasher = nullptr;
  for (TWeddingGuest* guest : level->mGuests)
    if (guest->mGuestType == 19) crasher = guest;
  ASSERT_NE(crasher, nullptr);
  ASSERT_NE(level->mExitSign, nullptr);
  // Picked up during play (on a spot no other guest's balloon covers),
  // carried over the exit sign in the wind-down and let go there.
  TPoint from;
  ASSERT_TRUE(leveltest::SpotOnlyOn(level, crasher, Centre(crasher->GetTappingRect()), &from));
  level->OnGameTouchDown(from);
  ASSERT_TRUE(level->SeatingHitTest(from));
  level->OnSeatingTouchDown(from);
  ASSERT_EQ(level->mHeldGuest, crasher);
  ASSERT_TRUE(EndPlay(level));
  TRect sign;
  level->mExitSign->GetSpriteRect(&sign, -1);
  level->OnSeatingTouchMove(Centre(sign));
  ASSERT_EQ(level->mExitSign->GetCurState(), 2) << "over the sign";
  level->OnSeatingTouchUp(Centre(sign));
  ASSERT_TRUE(crasher->mRemoveMe) << "thrown out";
  Tick();
  EXPECT_FALSE(Listed(level->mGuests, crasher));
  EXPECT_FALSE(Listed(level->mActiveGuests, crasher));
  EXPECT_FALSE(Listed(level->mDepthSprites, crasher));
  // The others dance on and the wind-down ends.
  ASSERT_TRUE(TickUntil([&] { return level->GetGameMode() != TGameLevel::GM_TIMEOUT; }, 600));
}

TEST_F(WindDown, APopUpAnArrivalMakesStartsOnTheNextTickAsInPlay) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWeddingWaitress* server = Server(level);
  for (const bool windDown : {false, true}) {
    SCOPED_TRACE(windDown ? "wind-down" : "play");
    ASSERT_TRUE(UntilNoPopUps(level));
    if (windDown) {
      ASSERT_TRUE(EndPlay(level));
    }
    Hold(server, TGameLevel::kItemGift, 0, level);
    ASSERT_TRUE(server->AddDest(&level->GetScoreTable()));
    ASSERT_TRUE(TickUntil([&] { return !server->HasCurrentDest(); }, 500));
    EXPECT_EQ(Gifts(level->mParticles->GetPending()), 1u) << "delivered on this tick, waiting for the next";
    EXPECT_EQ(Gifts(level->mParticles->GetActive()), 0u);
    Tick();
    EXPECT_EQ(Gifts(level->mParticles->GetPending()), 0u);
    EXPECT_EQ(Gifts(level->mParticles->GetActive()), 1u);
  }
}

}  // namespace
