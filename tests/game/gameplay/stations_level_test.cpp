// The stations on the sample level and on copies of it: the DJ table at
// its place with the DJ's size, the taps that send the server there, song
// requests scored at it without a combo, the DJ pausing with the level;
// the guest book's place and items; with favours, the wrapping station on
// the planner's table, its cards, and the planner carrying one to a chair
// or back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/lua/script.h"
#include "core/texture/texture.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/guestbook.h"
#include "gameplay/movingparticle.h"
#include "gameplay/musictable.h"
#include "gameplay/particlemanager.h"
#include "gameplay/requestitem.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay/wrappingstation.h"
#include "shell/handheldplatform.h"
#include "support/image_encoders.h"
#include "support/scratch.h"
#include "support/rects.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

using jxtest::Edges;
using jxtest::Centre;
using leveltest::X;
using leveltest::Y;

class StationsLevel : public LevelPlayTest {
 protected:
  // The first sample level with `extra` Lua run after its file, and the
  // pictures of the favours' table, the wrapping station and its cards.
  explicit StationsLevel(const std::string& extra, float deviceScale = 2.0f) {
    mOptions.deviceScale = deviceScale;
    MakeOverlay("stations");
    jxTestWriteFile(mOverlay + "/tables/table_cards.png", jxtestimg::SolidPng(130, 70, 0xB48C64FF));
    jxTestWriteFile(mOverlay + "/objects/card_box.png", jxtestimg::SolidPng(60, 40, 0xDCC8A0FF));
    jxTestWriteFile(mOverlay + "/objects/card.png", jxtestimg::SolidPng(20, 14, 0xFFFFFFFF));
    if (!extra.empty()) {
      std::string text = SampleAsset("scripts/game1.1.lua");
      jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", text + "\n" + extra + "\n");
    }
  }
  // The level in play, past the planner's opening talk.
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    game->mTalkBubbleShown = false;
    return game;
  }

  // The pop-ups waiting or moving whose text holds `fragment`.
  static size_t PopUps(TGameLevel* level, const std::string& fragment) {
    size_t n = 0;
    for (const auto* list : {&level->mParticles->GetPending(), &level->mParticles->GetActive()})
      for (const auto& p : *list)
        if (p && p->GetTextChild() && std::string(p->GetTextChild()->GetText().get_utf8()).find(fragment) !=
                                          std::string::npos)
          ++n;
    return n;
  }
  static TPoint DjCentre(TGameLevel* level) {
    TRect r;
    level->mMusicTable->GetAbsoluteRect(&r, -1);
    return Centre(r);
  }
  static TWeddingWaitress* Server(TGameLevel* level) { return level->mWaitresses.back().get(); }
  static std::shared_ptr<TRequestItem> Item(TGameLevel* level, int kind) {
    auto item = TRequestItem::Create(0);
    item->mLevel = level;
    item->LoadObj(str("objects/card"), false);
    item->SetType(kind);
    return item;
  }

};

class SampleStations : public StationsLevel {
 protected:
  SampleStations() : StationsLevel("") {}
};
class TwoItemGuestBook : public StationsLevel {
 protected:
  TwoItemGuestBook() : StationsLevel("levelSetting.lastRequest = 2") {}
};
class FavourStations : public StationsLevel {
 protected:
  explicit FavourStations(float deviceScale = 2.0f)
      : StationsLevel("levelSetting.guestsFavors = 1\nlevelSetting.favorAppearTime = 3000", deviceScale) {}

  // Ticks until the station shows a card; false when none comes in time.
  bool UntilCard(TGameLevel* level) {
    return TickUntil([&] { return level->mWrappingStation->HasWaitingFavor(); }, 400);
  }
  // Taps the station and ticks until the planner holds the card.
  bool CollectCard(TGameLevel* level) {
    TRect r;
    level->mWrappingStation->GetSpriteRect(&r, 0);
    if (!level->OnGameTouchDown(Centre(r))) return false;
    return TickUntil(
        [&] {
          const auto& card = level->mPlanner->mRightItem;
          return card && card->mObjectType == 10;
        },
        1500);
  }
};

// ---------------------------------------------------------------- DJ table

TEST_F(SampleStations, TheDjTableStandsAtItsPlaceWithTheDjsSizeAndTheGuestBookAtItsOwn) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  const std::shared_ptr<TMusicTable>& table = level->mMusicTable;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->mLevel, level);
  EXPECT_EQ(table->mParent, level->mRootSprite.get());
  EXPECT_NE(std::find(level->mObjects.begin(), level->mObjects.end(), table), level->mObjects.end());
  EXPECT_NE(std::find(level->mDepthSprites.begin(), level->mDepthSprites.end(), table.get()),
            level->mDepthSprites.end())
      << "sorted with the figures";
  EXPECT_EQ(table->GetSpritePos().x, X(882));
  EXPECT_EQ(table->GetSpritePos().y, Y(574));
  // The sample's "ui/down" is larger than the DJ; the table reports him.
  ASSERT_NE(table->mTexture, nullptr);
  const int pictureWidth = static_cast<int>(static_cast<float>(table->mTexture->GetWidth()) *
                                            THandheldPlatform::GetDrawScale());
  EXPECT_GT(pictureWidth, table->mDj->GetSpriteWidth());
  EXPECT_EQ(table->GetSpriteWidth(), table->mDj->GetSpriteWidth());
  EXPECT_EQ(table->GetSpriteHeight(), table->mDj->GetSpriteHeight());
  EXPECT_GT(table->GetSpriteWidth(), 0);
  // The sample's pictures of the DJ and his console load.
  ASSERT_NE(table->mDj->GetCurRef(), nullptr);
  EXPECT_EQ(table->mDj->GetCurRef()->GetNumFrames(), 2);
  ASSERT_NE(table->mConsole->mTexture, nullptr);
  EXPECT_GT(table->mConsole->GetSpriteWidth(), 0);
  TRect own, dj;
  table->GetAbsoluteRect(&own, -1);
  table->mDj->GetAbsoluteRect(&dj, -1);
  EXPECT_EQ(Edges(own), Edges(dj));
  TRect frame;
  table->mDj->GetSpriteRect(&frame, -1);
  EXPECT_EQ(Edges(own), (std::vector<int>{frame.left + X(882), frame.top + Y(574), frame.right + X(882),
                                          frame.bottom + Y(574)}))
      << "the DJ's frame about the table's corner";
  EXPECT_EQ(level->mWrappingStation, nullptr) << "the sample's guests get no favours";

  // The guest book: the level file's last course is the number of items it
  // shows; placed, not drawn.
  ASSERT_NE(level->mGuestBook, nullptr);
  EXPECT_EQ(level->mGuestBook->mLevel, level);
  EXPECT_EQ(level->mGuestBook->mItemsShown, 4);
  EXPECT_EQ(level->mGuestBook->GetSpritePos().x, X(0));
  EXPECT_EQ(level->mGuestBook->GetSpritePos().y, Y(470));
  EXPECT_EQ(level->mGuestBook->mBook->mTexture, TTexture::Get(str("ui/guestbk")));
}

TEST_F(SampleStations, ATapOnTheDjTableSendsOnlyTheServer) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWeddingWaitress* server = Server(level);
  ASSERT_EQ(server->GetType(), TWeddingWaitress::kServer);
  const TPoint p = DjCentre(level);

  // The planner selected: the wrong-choice sound, nobody sent.
  level->mActiveWaitress = level->mPlanner;
  size_t wrong = SoundCount("planning_wrong_choice");
  EXPECT_TRUE(level->OnGameTouchDown(p));
  Tick();
  EXPECT_EQ(SoundCount("planning_wrong_choice"), wrong + 1);
  EXPECT_FALSE(server->HasCurrentDest());
  EXPECT_FALSE(level->mPlanner->HasCurrentDest() && level->mPlanner->GetCurrentDest().mSprite == level->mMusicTable.get());
  EXPECT_EQ(level->mMusicTable->mClickCount, 0);

  // The server selected: she goes, the table's check mark shows.
  level->mActiveWaitress = level->mWaitresses.back();
  wrong = SoundCount("planning_wrong_choice");
  EXPECT_TRUE(level->OnGameTouchDown(p));
  EXPECT_TRUE(server->HasCurrentDest());
  EXPECT_EQ(server->GetCurrentDest().mSprite, level->mMusicTable.get());
  EXPECT_EQ(level->mMusicTable->mClickCount, 1);
  Tick();
  EXPECT_EQ(SoundCount("planning_wrong_choice"), wrong);
  // A point on the table's own picture but beside the DJ is no tap on it.
  TRect r;
  level->mMusicTable->GetAbsoluteRect(&r, -1);
  const TPoint picture(X(882) + level->mMusicTable->mTexture->GetWidth() - 4, Y(574) + 4);
  ASSERT_GE(picture.x, r.right);
  const size_t queued = server->GetQueue().size();
  level->OnGameTouchDown(picture);
  EXPECT_EQ(server->GetQueue().size(), queued);
  EXPECT_EQ(level->mMusicTable->mClickCount, 1);
  // The server arrives; the table's waiting tap is served.
  ASSERT_TRUE(TickUntil([&] { return !server->HasCurrentDest(); }, 1500));
  EXPECT_EQ(level->mMusicTable->mClickCount, 0);
}

TEST_F(SampleStations, SongRequestsAtTheDjTableScore200EachWithoutACombo) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWeddingWaitress* server = Server(level);
  level->mActiveWaitress = level->mWaitresses.back();
  const struct {
    const char* name;
    int right, left;  // item kinds in the hands, 0 for none
    int points;
    size_t popUps;
    bool rightLeft, leftLeft;  // the hands' items still held afterwards
  } cases[] = {
      {"one request in the right hand", 6, 0, 200, 1, false, false},
      {"two at once: two deliveries of 200", 6, 6, 400, 2, false, false},
      {"the left hand's alone", 0, 6, 200, 1, false, false},
      {"a drink beside it stays", 7, 6, 200, 1, true, false},
      {"no request: nothing", 7, 0, 0, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pop-ups of the previous case are gone first.
    ASSERT_TRUE(TickUntil([&] { return PopUps(level, "Song") == 0; }, 1000));
    server->ClearRightItem();
    server->ClearLeftItem();
    // The right hand first: a lone left item moves to the right hand.
    if (c.right) server->SetRightItem(Item(level, c.right));
    if (c.left) server->SetLeftItem(Item(level, c.left));
    const int head = level->GetScoreTable().GetScore();
    const int panel = level->mStatusWidget->GetScore();
    ASSERT_TRUE(level->OnGameTouchDown(DjCentre(level)));
    ASSERT_TRUE(TickUntil([&] { return !server->HasCurrentDest(); }, 1500));
    EXPECT_EQ(level->GetScoreTable().GetScore() - head, c.points);
    EXPECT_EQ(level->mStatusWidget->GetScore() - panel, c.points);
    EXPECT_EQ(PopUps(level, "Song +200"), c.popUps);
    // Each pop-up rises from 60 units left of her top centre; two stand
    // apart, the right hand's lower left, the left hand's higher right.
    const TPoint top = level->GetTopCenterPoint(server);
    std::multiset<std::pair<int, int>> want, seen;
    if (c.popUps == 1) want.insert({top.x - TUnit(60), top.y - TUnit(54)});
    if (c.popUps == 2) {
      want.insert({top.x - TUnit(110) - TUnit(60), top.y + TUnit(56) - TUnit(54)});
      want.insert({top.x + TUnit(20) - TUnit(60), top.y - TUnit(20) - TUnit(54)});
    }
    for (const auto* list : {&level->mParticles->GetPending(), &level->mParticles->GetActive()})
      for (const auto& p : *list)
        if (p->GetTextChild() && std::string(p->GetTextChild()->GetText().get_utf8()).find("Song") != std::string::npos)
          seen.insert({p->GetTarget().x, p->GetTarget().y});
    EXPECT_EQ(seen, want);
    EXPECT_EQ(server->mRightItem != nullptr, c.rightLeft);
    EXPECT_EQ(server->mLeftItem != nullptr, c.leftLeft);
    EXPECT_EQ(level->mMusicTable->mClickCount, 0);
  }
}

TEST_F(SampleStations, TheDjPausesAndResumesWithTheLevel) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWeddingStateAnim& dj = *level->mMusicTable->mDj;
  ASSERT_NE(dj.GetData().mThread, nullptr);
  auto framesOver = [&](int ticks) {
    std::set<int> frames;
    for (int i = 0; i < ticks; ++i) {
      Tick();
      frames.insert(dj.GetCurrentFrame());
    }
    return frames;
  };
  EXPECT_GT(framesOver(30).size(), 1u);
  level->DoPauseExt(false);
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_PAUSED);
  EXPECT_TRUE(dj.GetData().mThread->IsPaused());
  EXPECT_EQ(framesOver(30).size(), 1u) << "paused with the level";
  level->DoPauseExt(false);
  ASSERT_EQ(level->GetGameMode(), TGameLevel::GM_PLAY);
  EXPECT_FALSE(dj.GetData().mThread->IsPaused());
  EXPECT_GT(framesOver(30).size(), 1u) << "on again with the level";
}

// ---------------------------------------------------------------- guest book

TEST_F(TwoItemGuestBook, ShowsTheFirstTwoItemsAndEverySpreadByTheGuestsFlags) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TGuestBook& book = *level->mGuestBook;
  EXPECT_EQ(book.mItemsShown, 2);
  ASSERT_FALSE(level->mGuests.empty());
  TWeddingGuest* guest = level->mGuests[0];
  guest->SetBonus(1, true);
  guest->SetBonus(3, true);
  guest->SetBonus(4, true);
  book.SetGuest(guest);
  EXPECT_EQ(book.mGuest, guest);
  const bool icons[] = {true, true, false, false};
  const bool spreads[] = {true, false, true, true};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(book.mItemIcons[k]->mVisible, icons[k]) << k;
    EXPECT_EQ(book.mGreenSpreads[k]->mVisible, spreads[k]) << k;
  }
  book.SetGuest(nullptr);
  EXPECT_EQ(std::string(book.mComment->GetText().get_utf8()), "");
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_FALSE(book.mItemIcons[k]->mVisible) << k;
    EXPECT_EQ(book.mGreenSpreads[k]->mVisible, spreads[k]) << "kept: " << k;
  }
}

// ---------------------------------------------------------------- favours

class FavourStationsScale1 : public FavourStations {
 protected:
  FavourStationsScale1() : FavourStations(1.0f) {}
};

void ExpectFavourTable(TGameLevel* level) {
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->mGuestsFavors);
  TDishBin& table = *level->mBriselTable;
  EXPECT_EQ(table.mTexture, TTexture::Get(str("tables/table_cards")));
  EXPECT_EQ(table.GetSpritePos().x, X(0));
  EXPECT_EQ(table.GetSpritePos().y, Y(518));
  // The head table's and the guest tables' rectangles, the food counter's
  // three, then the planner's table's: its right edge is the table's width.
  ASSERT_GE(level->mObstacleRects.size(), 7u);
  EXPECT_EQ(Edges(level->mObstacleRects[6]),
            (std::vector<int>{X(20), Y(528), table.GetSpriteWidth(), Y(598) + table.GetSpriteHeight()}));

  ASSERT_NE(level->mWrappingStation, nullptr);
  TWrappingStation& station = *level->mWrappingStation;
  EXPECT_EQ(station.mLayer, 10508);
  EXPECT_EQ(station.mLevel, level);
  EXPECT_EQ(station.mParent, level->mRootSprite.get());
  EXPECT_EQ(station.mTexture, TTexture::Get(str("objects/card_box")));
  EXPECT_EQ(station.mInterval, 3000) << "the level file's appearance time";
  TRect r;
  station.GetSpriteRect(&r, 0);
  EXPECT_EQ((r.left + r.right) / 2, X(54));
  EXPECT_EQ((r.top + r.bottom) / 2, Y(538));
  // Listed right after the planner's table, before its glasses, which
  // stand 30 units lower.
  const auto at = std::find(level->mObjects.begin(), level->mObjects.end(), level->mBriselTable);
  ASSERT_NE(at, level->mObjects.end());
  ASSERT_NE(at + 1, level->mObjects.end());
  EXPECT_EQ(at[1], level->mWrappingStation);
  const TPoint glasses[] = {{28, 546}, {42, 554}, {18, 562}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(level->mChampagneGlasses[i]->GetSpritePos().x, X(glasses[i].x)) << i;
    EXPECT_EQ(level->mChampagneGlasses[i]->GetSpritePos().y, Y(glasses[i].y)) << i;
  }
}

TEST_F(FavourStations, ThePlannersTableCarriesTheWrappingStation) { ExpectFavourTable(Play()); }
TEST_F(FavourStationsScale1, ThePlannersTableCarriesTheWrappingStation) { ExpectFavourTable(Play()); }

TEST_F(FavourStations, ACardShowsWhenTheIntervalHasRunWithTheSoundOnce) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWrappingStation& station = *level->mWrappingStation;
  std::vector<int> elapsed;
  int cardTick = -1;
  mTickHooks.push_back([&](int tick) {
    elapsed.push_back(station.mElapsed);
    if (cardTick < 0 && station.mFavorReady) cardTick = tick;
  });
  ASSERT_TRUE(UntilCard(level));
  ASSERT_GE(elapsed.size(), 2u);
  EXPECT_GE(elapsed[elapsed.size() - 1], 3000);
  EXPECT_LT(elapsed[elapsed.size() - 2], 3000) << "on the first update that reached the interval";
  ASSERT_EQ(SoundCount("pickup_up_gift"), 1u);
  const auto sound = std::find_if(mSounds.begin(), mSounds.end(),
                                  [](const SSound& s) { return s.name.find("pickup_up_gift") != std::string::npos; });
  EXPECT_EQ(sound->tick, cardTick);
  // While it waits the time runs on, and no other card or sound comes.
  const std::shared_ptr<TWeddingObject> card = station.mFavor;
  const int before = station.mElapsed;
  Ticks(100);
  EXPECT_GE(station.mElapsed, before + 100 * 20);
  EXPECT_EQ(station.mFavor, card);
  EXPECT_EQ(SoundCount("pickup_up_gift"), 1u);
  // A tap on the planner's table beside the station sends her for
  // champagne, not for the card.
  TRect table, box;
  level->mBriselTable->GetSpriteRect(&table, 0);
  station.GetSpriteRect(&box, 0);
  const TPoint beside(table.right - 2, table.bottom - 2);
  ASSERT_FALSE(box.left <= beside.x && beside.x < box.right && box.top <= beside.y && beside.y < box.bottom);
  EXPECT_TRUE(level->OnGameTouchDown(beside));
  ASSERT_TRUE(level->mPlanner->HasCurrentDest());
  EXPECT_EQ(level->mPlanner->GetCurrentDest().mSprite, level->mBriselTable.get());
}

TEST_F(FavourStations, ThePlannerLaysACardOnAnEmptyChairWhereTheNextGuestFindsIt) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWrappingStation& station = *level->mWrappingStation;
  TWeddingWaitress& planner = *level->mPlanner;

  // Nothing on the station: a tap on it sends nobody.
  TRect box;
  station.GetSpriteRect(&box, 0);
  EXPECT_TRUE(level->OnGameTouchDown(Centre(box)));
  EXPECT_FALSE(planner.HasCurrentDest());
  EXPECT_TRUE(planner.GetQueue().empty());

  ASSERT_TRUE(UntilCard(level));
  const std::shared_ptr<TWeddingObject> waiting = station.mFavor;
  ASSERT_TRUE(CollectCard(level));
  EXPECT_EQ(waiting->mClickCount, 0) << "the card's tap was served";
  EXPECT_TRUE(station.mFavorsTraveling);
  EXPECT_TRUE(station.mFavorReady) << "no new card while the favours travel";
  EXPECT_EQ(station.mFavor, nullptr);
  EXPECT_EQ(waiting->mParent, nullptr);
  const std::shared_ptr<TRequestItem> card = planner.mRightItem;
  EXPECT_EQ(card->mTexture, TTexture::Get(str("objects/card")));
  EXPECT_EQ(planner.mLeftItem, nullptr);

  // The first chair of the first table, empty: the planner takes the card
  // there.
  TWeddingTable* guestTable = level->mTables[0].get();
  const std::shared_ptr<TWeddingChair> chair = guestTable->GetChair(0);
  ASSERT_EQ(level->GetGuest(guestTable, 0), nullptr);
  TRect seat;
  chair->GetChairRect(&seat);
  ASSERT_TRUE(level->OnGameTouchDown(Centre(seat)));
  ASSERT_TRUE(planner.HasCurrentDest());
  EXPECT_EQ(planner.GetCurrentDest().mSprite, chair.get());
  ASSERT_TRUE(TickUntil([&] { return chair->getItemFavor() != nullptr; }, 1500));
  EXPECT_EQ(chair->getItemFavor(), card);
  EXPECT_EQ(planner.mRightItem, nullptr);
  EXPECT_EQ(chair->mClickCount, 0);
  EXPECT_FALSE(station.mFavorReady);
  EXPECT_FALSE(station.mFavorsTraveling);
  EXPECT_LT(station.mElapsed, 3000) << "the interval starts again";

  // A chair that holds a favour takes no other: a tap there goes on.
  planner.SetRightItem(Item(level, 10));
  level->OnGameTouchDown(Centre(seat));
  EXPECT_FALSE(planner.HasCurrentDest() && planner.GetCurrentDest().mSprite == chair.get());
  planner.ClearRightItem();

  // The guest seated there later finds it.
  TWeddingGuest* guest = nullptr;
  for (TWeddingGuest* g : level->mGuests)
    if (!g->GetCurrentTable()) guest = g;
  ASSERT_NE(guest, nullptr);
  const int head = level->GetScoreTable().GetScore();
  guest->SetCurrentTable(guestTable, 0);
  EXPECT_EQ(level->GetScoreTable().GetScore() - head, 100);
  EXPECT_EQ(PopUps(level, "Favor +100"), 1u);
  EXPECT_EQ(chair->getItemFavor(), nullptr);
}

TEST_F(FavourStations, FavoursBroughtBackShowAgainAtOnceWithoutTheSound) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWrappingStation& station = *level->mWrappingStation;
  TWeddingWaitress& planner = *level->mPlanner;
  ASSERT_TRUE(UntilCard(level));
  ASSERT_TRUE(CollectCard(level));
  const size_t sounds = SoundCount("pickup_up_gift");
  const int elapsed = station.mElapsed;
  // Travelling, a tap on the station sends her back to it.
  TRect box;
  station.GetSpriteRect(&box, 0);
  ASSERT_TRUE(level->OnGameTouchDown(Centre(box)));
  ASSERT_TRUE(planner.HasCurrentDest() || !planner.GetQueue().empty());
  ASSERT_TRUE(TickUntil([&] { return planner.mRightItem == nullptr; }, 1500));
  EXPECT_TRUE(station.HasWaitingFavor()) << "a card at once";
  EXPECT_FALSE(station.mFavorsTraveling);
  EXPECT_EQ(SoundCount("pickup_up_gift"), sounds);
  EXPECT_GT(station.mElapsed, elapsed) << "the time runs on";
  // And she can take it again.
  ASSERT_TRUE(CollectCard(level));
  EXPECT_TRUE(station.mFavorsTraveling);
}

TEST_F(FavourStations, APlannerWithFullHandsTakesNoCard) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  TWrappingStation& station = *level->mWrappingStation;
  TWeddingWaitress& planner = *level->mPlanner;
  ASSERT_TRUE(UntilCard(level));
  const std::shared_ptr<TWeddingObject> waiting = station.mFavor;
  const std::shared_ptr<TRequestItem> held = Item(level, 10);
  planner.SetRightItem(held);
  TRect box;
  station.GetSpriteRect(&box, 0);
  ASSERT_TRUE(level->OnGameTouchDown(Centre(box)));
  ASSERT_TRUE(planner.HasCurrentDest());
  EXPECT_EQ(planner.GetCurrentDest().mSprite, waiting.get());
  EXPECT_EQ(waiting->mClickCount, 1);
  ASSERT_TRUE(TickUntil([&] { return waiting->mClickCount == 0; }, 1500)) << "she arrives";
  EXPECT_EQ(planner.mRightItem, held);
  EXPECT_EQ(planner.mLeftItem, nullptr);
  EXPECT_TRUE(station.HasWaitingFavor()) << "the card stays";
  EXPECT_EQ(station.mFavor, waiting);
}

}  // namespace
