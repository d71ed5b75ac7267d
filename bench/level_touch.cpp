// The level's touch handling per event on a crowded floor: 16 tables of 16
// seats and 96 guests (three seated at each table, the other 48 in the
// waiting line and its overflow), the server selected.
//
// "TouchTapMiss": TGameLevel::OnGameTouchDown at a point that no rule takes,
// so the tap runs the whole routing: the chair scan, the guest hit over the
// sorted copy of the guest list, the stations and the hit test of every
// object of the level. "TouchDragMove": TGameLevel::OnSeatingTouchMove with
// a guest held at a point over no chair: the chair rescan, the guest placed
// under the finger and its icon following.
//
// The reference is a plain loop asking the same sprites for the same
// rectangles (each chair's and its table's, each guest's tapping and
// request-icon rectangles in the sorted order, each object's) and testing
// the point against them in the same order, without the routing around it.
// The allocations of a drag move after the first are counted and printed,
// and bound at 0.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/mode_display.h"
#include "bench_alloc.h"
#include "bench_main.h"
#include "level_bench_world.h"
#include "core/asset.h"
#include "core/config.h"
#include "core/file/file.h"
#include "core/render/gles/glstatecache.h"
#include "core/render/recorder/glrecorder.h"
#include "core/render/renderer.h"
#include "core/services.h"
#include "core/sprite/draw_state.h"
#include "gameplay/gamelevel.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "shell/handheldplatform.h"
#include "shell/iphonedisplay.h"

using namespace CV52;

namespace {

// What the program measures, for the generated performance page.
const bool kAbout = jxbench::About(
    "the level's touch handling per event with 96 guests and 16 tables of 16 seats (a tap no rule takes, a drag move), "
    "against a plain loop testing the same rectangles");

const bool kGoals =
    jxbench::Goal("TouchTapMiss", 3.0, "a tap no rule takes, 96 guests, 16 tables of 16 seats") &&
    jxbench::Goal("TouchDragMove", 3.0, "a drag move over no chair, 96 guests, 16 tables of 16 seats") &&
    jxbench::AtMost("TouchDragMove", "allocs/move", 0, "no heap allocation per drag move after the first");

constexpr int kTables = 16;
constexpr int kSeats = 16;
constexpr int kGuests = 96;
constexpr int kSeatedPerTable = 3;
constexpr int kCountedMoves = 1000;

bool InRect(const TRect& r, const TPoint& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

class TWorld : public jxbench::TLevelBenchWorld {
 public:
  TWorld()
      : TLevelBenchWorld("jxbench-leveltouch", {"characters/guests/type0.png", "characters/guests/type0.xml",
                                                "tables/table_red.png", "tables/chair.png"}) {
    Build();
  }
  ~TWorld() {
    mLevel.reset();
    mGuests.clear();
    mTables.clear();
  }

  TGameLevel& Level() { return *mLevel; }
  // A point no rule takes and over no chair.
  TPoint Miss() const { return mMiss; }
  TWeddingGuest* Standing() const { return mStanding; }
  bool Ok() const { return mOk; }

  // The plain loop: the same rectangles in the same order. The chairs'
  // widened rectangles come first in both a tap and a move.
  bool PlainChairHit(const TPoint& p) {
    for (const auto& table : mLevel->mTables) {
      TRect t;
      table->GetSpriteRect(&t, 0);
      for (int seat = 0; seat < table->mNumSeats; ++seat) {
        TRect c;
        table->mChairs[static_cast<size_t>(seat)]->GetSpriteRect(&c, -1);
        if (InRect(TRect(c.left + t.left - mSide, c.top + t.top - mUp, c.right + t.left + mSide,
                         c.bottom + t.top + mDown),
                   p))
          return true;
      }
    }
    return false;
  }
  bool PlainTap(const TPoint& p) {
    if (PlainChairHit(p)) return true;
    for (auto it = mSorted.rbegin(); it != mSorted.rend(); ++it)
      if (InRect((*it)->GetTappingRect(), p) || InRect((*it)->GetRequestIconRect(), p)) return true;
    for (const auto& sprite : mLevel->mObjects) {
      if (InRect(sprite->GetRect(mSpec, -1), p)) return true;
    }
    return false;
  }
  bool PlainMove(const TPoint& p) { return PlainChairHit(p); }

 private:
  void Build() {
    mLevel = std::make_unique<TGameLevel>();
    TGameLevel& level = *mLevel;
    mSpec = TDrawSpec(TVec2(0.0f, 0.0f), 1.0f, THandheldPlatform::GetDrawScale(), 0);
    mSide = TUnit(20);
    mUp = TUnit(70);
    mDown = TUnit(80);
    level.mGameMode = TGameLevel::GM_PLAY;
    // Four rows of four tables over the floor.
    for (int i = 0; i < kTables; ++i) {
      auto table = TWeddingTable::Create(506);
      const int x = 40 + (i % 4) * 220;
      const int y = 140 + (i / 4) * 120;
      if (!table->LoadTable(str("tables/table_red"), kSeats, TUnit(x), TUnit(y), str("tables/chair"))) return;
      Adopt(level, table);
      level.mTables.push_back(table);
      mTables.push_back(table);
    }
    auto server = TWeddingWaitress::Create(0);
    server->SetType(TWeddingWaitress::kServer);
    server->mLevel = &level;
    level.mWaitresses.push_back(server);
    level.mActiveWaitress = server;
    for (int i = 0; i < kGuests; ++i) {
      auto guest = TWeddingGuest::Create(507);
      guest->mLevel = &level;
      str files[9];
      for (auto& f : files) f = str("characters/guests/type0");
      guest->LoadImage(files, i % 4);
      guest->mPatienceFrozen = true;
      Adopt(level, guest);
      level.mGuests.push_back(guest.get());
      const int table = i / kSeatedPerTable;
      if (table < kTables) {
        guest->SetCurrentTable(mTables[static_cast<size_t>(table)].get(), (i % kSeatedPerTable) * 5);
        guest->PlayStateInfinite(TWeddingGuest::kStateIdle);
        guest->SetNextNeed(TWeddingGuest::kNeedGift);
        guest->ResetNeed();
      } else {
        guest->PlayStateInfinite(TWeddingGuest::kStateStand);
        guest->mCurrentNeed = TWeddingGuest::kNeedSeat;
        level.PutGuestInFirstValidSlot(guest.get());
        mStanding = guest.get();
      }
      mGuests.push_back(guest);
    }
    mSorted.assign(level.mGuests.begin(), level.mGuests.end());
    TWeddingGuest::ZSortCustomerList(mSorted);
    // The far right of the floor, between the rows: no chair, guest or
    // object there (checked).
    for (int y = 0; y < static_cast<int>(kHeight) && !mOk; y += 7) {
      const TPoint p(kWidth - 2, y);
      if (PlainTap(p)) continue;
      mMiss = p;
      mOk = !level.OnGameTouchDown(p) && !level.mHeldGuest && mStanding;
    }
  }

  std::unique_ptr<TGameLevel> mLevel;
  std::vector<std::shared_ptr<TWeddingTable>> mTables;
  std::vector<std::shared_ptr<TWeddingGuest>> mGuests;
  std::vector<TWeddingGuest*> mSorted;
  // The draw spec the routing's object hit test passes.
  TDrawSpec mSpec;
  // The chairs' zone widening, in device pixels.
  int32_t mSide = 0, mUp = 0, mDown = 0;
  TWeddingGuest* mStanding = nullptr;
  TPoint mMiss;
  bool mOk = false;
};

TWorld& World() {
  static TWorld sWorld;
  return sWorld;
}

void TapOurs(benchmark::State& state) {
  TWorld& w = World();
  if (!w.Ok()) return state.SkipWithError("the floor could not be laid out with a point no rule takes");
  const TPoint p = w.Miss();
  for (auto _ : state) benchmark::DoNotOptimize(w.Level().OnGameTouchDown(p));
  jxbench::StartCountingAllocations();
  for (int i = 0; i < kCountedMoves; ++i) benchmark::DoNotOptimize(w.Level().OnGameTouchDown(p));
  state.counters["allocs/tap"] = static_cast<double>(jxbench::StopCountingAllocations()) / kCountedMoves;
  state.counters["chairs"] = kTables * kSeats;
  state.counters["objects"] = static_cast<double>(w.Level().mObjects.size());
  jxbench::TimePerItem(state, "ns/tap", 1);
}

void TapRef(benchmark::State& state) {
  TWorld& w = World();
  if (!w.Ok()) return state.SkipWithError("the floor could not be laid out with a point no rule takes");
  const TPoint p = w.Miss();
  for (auto _ : state) benchmark::DoNotOptimize(w.PlainTap(p));
}

void MoveOurs(benchmark::State& state) {
  TWorld& w = World();
  if (!w.Ok()) return state.SkipWithError("the floor could not be laid out with a point no rule takes");
  TGameLevel& level = w.Level();
  level.mHeldGuest = w.Standing();
  const TPoint p = w.Miss();
  level.OnSeatingTouchMove(p);  // the first move
  for (auto _ : state) level.OnSeatingTouchMove(p);
  jxbench::StartCountingAllocations();
  for (int i = 0; i < kCountedMoves; ++i) level.OnSeatingTouchMove(p);
  state.counters["allocs/move"] = static_cast<double>(jxbench::StopCountingAllocations()) / kCountedMoves;
  state.counters["hovered"] = level.mHoveredChair ? 1 : 0;
  level.mHeldGuest = nullptr;
  jxbench::TimePerItem(state, "ns/move", 1);
}

void MoveRef(benchmark::State& state) {
  TWorld& w = World();
  if (!w.Ok()) return state.SkipWithError("the floor could not be laid out with a point no rule takes");
  const TPoint p = w.Miss();
  for (auto _ : state) benchmark::DoNotOptimize(w.PlainMove(p));
}

BENCHMARK(TapOurs)->Name("TouchTapMiss/ours");
BENCHMARK(TapRef)->Name("TouchTapMiss/ref");
BENCHMARK(MoveOurs)->Name("TouchDragMove/ours");
BENCHMARK(MoveRef)->Name("TouchDragMove/ref");

}  // namespace
