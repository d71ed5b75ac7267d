// The sample level (or a copy of it with extra Lua after its file) in
// play through the level harness, with a few guests seated by drags, for
// the tests of deliveries and visits: the server's and the planner's
// arrivals, the points and pop-ups they leave, the sounds they start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/movingparticle.h"
#include "gameplay/particlemanager.h"
#include "gameplay/requestitem.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "support/rects.h"
#include "support/scratch.h"

namespace visitstest {

using namespace CV52;
using leveltest::LevelPlayTest;

using jxtest::Centre;

// Lua after the sample level's file: a wedding crasher (type 19) takes the
// sixth guest's entry, the picture rows reaching its type.
constexpr const char* kCrasherInPlaceOfTheSixthGuest =
    "for row = #charImg + 1, 20 do charImg[row] = charImg[1] end\n"
    "for row = #guestHighlightImages + 1, 20 do guestHighlightImages[row] = guestHighlightImages[1] end\n"
    "gameObject.guestList[6].type = 19\n";

class VisitsLevel : public LevelPlayTest {
 protected:
  static constexpr int kLongPatience = 30000000;

  // `extra` is Lua run after the sample level's file.
  explicit VisitsLevel(const std::string& extra = "") {
    MakeOverlay("visits");
    // The effects the visits start: a short white square each.
    const std::string effect =
        "sfx_list = { { type = \"sprite\", texture_name = \"fx/flash.png\", position = { x = 0, y = 0 }, "
        "duration = 10 } }\n";
    for (const char* name : {"fx_champagne_mood_boost", "fx_guest_is_happier"})
      jxTestWriteFile(mOverlay + "/fx/" + name + ".lua", effect);
    if (!extra.empty()) {
      std::string text = SampleAsset("scripts/game1.1.lua");
      jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", text + "\n" + extra + "\n");
    }
  }

  // The level in play, past the planner's opening talk, with every guest
  // come forward.
  TGameLevel* Play() {
    TGameLevel* game = PlayLevel(1, 0);
    if (!game) return nullptr;
    game->mTalkBubbleShown = false;
    WaitForAllGuests(game);
    // Patience that lasts the whole test: no guest runs out and costs
    // points while a case is measured.
    for (TWeddingGuest* guest : game->mGuests) guest->mPatience = guest->mMaxPatience = kLongPatience;
    return game;
  }

  // The first `count` guests of the line dragged to the first table's
  // seats in order, as the player's drags reach the level's handlers.
  std::vector<TWeddingGuest*> Seat(TGameLevel* level, int count) {
    std::vector<TWeddingGuest*> seated;
    TWeddingTable* table = level->mTables.empty() ? nullptr : level->mTables[0].get();
    if (!table) return seated;
    for (int seat = 0; seat < count && seat < table->mNumSeats; ++seat) {
      TWeddingGuest* guest = level->mWaitingSlots[0];
      if (!guest) break;
      TRect chair;
      table->GetChair(seat)->GetChairRect(&chair);
      // The chairs' zones overlap; the right end of this chair's is its own.
      DragOnFloor(level, Centre(guest->GetTappingRect()), TPoint(chair.right + TUnit(20) - 1, Centre(chair).y));
      if (guest->GetCurrentTable() != table) break;
      seated.push_back(guest);
    }
    return seated;
  }

  // Where most of these tests start: the level in play, the first `count`
  // guests of the line seated at the first table, the server at hand.
  struct SSeatedLevel {
    TGameLevel* level = nullptr;
    std::vector<TWeddingGuest*> guests;
    TWeddingWaitress* server = nullptr;
  };
  // Fails the test when the level does not play or fewer guests sit; call
  // it inside ASSERT_NO_FATAL_FAILURE.
  void PlaySeated(size_t count, SSeatedLevel* out) {
    out->level = Play();
    ASSERT_NE(out->level, nullptr);
    out->guests = Seat(out->level, static_cast<int>(count));
    ASSERT_EQ(out->guests.size(), count);
    out->server = Server(out->level);
  }

  // The guest waits for `need` to be served, its balloon showing.
  static void Want(TGameLevel* level, TWeddingGuest* guest, int need) {
    guest->RemoveIcon();
    guest->PlayStateInfinite(TWeddingGuest::kStateIdle);
    guest->SetCurrentNeed(need);
    guest->SetCurrentAction(TWeddingGuest::kActionWaiting);
    level->ShowParticle(need, guest);
  }

  static std::shared_ptr<TRequestItem> Item(TGameLevel* level, int kind, const char* image = "objects/champagneglass") {
    auto item = TRequestItem::Create(0);
    item->mLevel = level;
    item->LoadObj(str(image), false);
    item->SetType(kind);
    return item;
  }
  static void Hold(TWeddingWaitress* character, int right, int left, TGameLevel* level) {
    character->ClearRightItem();
    character->ClearLeftItem();
    if (right) character->SetRightItem(Item(level, right));
    if (left) character->SetLeftItem(Item(level, left));
  }
  static TWeddingWaitress* Server(TGameLevel* level) { return level->mWaitresses.back().get(); }

  // Taps the point on the floor and ticks until the character has walked
  // there and run her visit.
  bool TapAndArrive(TGameLevel* level, const TPoint& p, TWeddingWaitress* character) {
    if (!level->OnGameTouchDown(p)) return false;
    if (!character->HasCurrentDest()) return false;
    return TickUntil([&] { return !character->HasCurrentDest(); }, 1500);
  }
  // A point of the guest's tap rectangle where it is the topmost guest:
  // seated neighbours overlap.
  static TPoint TapPoint(TGameLevel* level, TWeddingGuest* guest) {
    const TRect r = guest->GetTappingRect();
    std::vector<TWeddingGuest*> hits;
    for (int y = r.top + 2; y < r.bottom; y += 4)
      for (int x = r.left + 2; x < r.right; x += 4) {
        hits.clear();
        level->GuestsHitAt(TPoint(x, y), &hits);
        if (!hits.empty() && hits.front() == guest) return TPoint(x, y);
      }
    return Centre(r);
  }
  bool TapGuest(TGameLevel* level, TWeddingGuest* guest) {
    return TapAndArrive(level, TapPoint(level, guest), Server(level));
  }

  // The texts of the free pop-ups waiting or moving.
  static std::vector<std::string> PopUpTexts(TGameLevel* level) {
    std::vector<std::string> out;
    for (const auto* list : {&level->mParticles->GetPending(), &level->mParticles->GetActive()})
      for (const auto& p : *list)
        if (p && p->GetTextChild()) out.push_back(p->GetTextChild()->GetText().get_utf8());
    return out;
  }
  static size_t PopUps(TGameLevel* level, const std::string& fragment) {
    const std::vector<std::string> texts = PopUpTexts(level);
    return static_cast<size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
      return t.find(fragment) != std::string::npos;
    }));
  }
  // Ticks until no free pop-up is left; false when one stays too long.
  bool UntilNoPopUps(TGameLevel* level) {
    return TickUntil([&] { return PopUpTexts(level).empty(); }, 1000);
  }

  // The score as the head table and the panel keep it; both move together.
  struct SScore {
    int head;
    int panel;
  };
  static SScore Score(TGameLevel* level) {
    return {level->GetScoreTable().GetScore(), level->mStatusWidget ? level->mStatusWidget->GetScore() : -1};
  }

};

}  // namespace visitstest
