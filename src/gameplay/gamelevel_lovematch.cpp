// The love-match game: after its delay the level offers a pair of guests
// who sit eating (a woman of kinds 9 to 14 and a man of kinds 0 to 8, never
// neighbours at one table) in the planner's thought balloon; a tap on the
// planner accepts it, hearts hover over both and both want to sit
// together; seated side by side they are a match, stored for the next
// wedding, and the game ends for the level. A game nobody finishes in its
// length gives both back what they wanted.
#include <memory>
#include <vector>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "app/settings.h"
#include "core/prefs.h"
#include "gameplay/gamelevel.h"
#include "gameplay/movingparticle.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;
using CV52::TPoint;
using CV52::TRect;

namespace {

constexpr int kMatchPoints = 200;
constexpr int kMaxRejectedPairs = 11;
// After a game that timed out the next comes this much later.
constexpr int kRetryInterval = 99999;
// After a match the game does not come back.
constexpr int kNever = 9999000;

bool EatingCourse(const TWeddingGuest* guest) {
  const int need = guest->GetCurrentNeed();
  return need == TWeddingGuest::kNeedAppetizer || need == TWeddingGuest::kNeedDinner ||
         need == TWeddingGuest::kNeedCake;
}

struct SSeated {
  TWeddingGuest* guest;
  TWeddingTable* table;
  int seat;
};

}  // namespace

void TGameLevel::HandleLoveStuffUpdate(int elapsed) {
  // 1. A burst that played out goes.
  for (auto* burst : {&mHeartBurst1, &mHeartBurst2}) {
    if (*burst && (*burst)->mVisible && (*burst)->IsDone()) {
      RemoveChildFromRootSprite(*burst);
      burst->reset();
    }
  }
  // 2.
  if (mLoveGuest1)
    mLoveGameTime += elapsed;
  else
    mLoveIdleTime += elapsed;
  // 3.
  if (mLoveIdleTime >= mMatchGameDelay) {
    mLoveIdleTime = 0;
    mLoveGameAccepted = false;
    PrepareLovesickGame();
    mLoveIdleTime = 0;
    mLoveGameTime = 0;
  }
  // 4. The game ran out unfinished. With no pair left it repeats each tick
  // until the next game, which the idle time still counts towards.
  if (mLoveGameTime >= mMatchGameLength) {
    const bool hadPair = mLoveGuest1 || mLoveGuest2;
    const std::pair<TWeddingGuest*, int32_t> pair[] = {{mLoveGuest1, mLoveNeed1}, {mLoveGuest2, mLoveNeed2}};
    for (const auto& [guest, need] : pair) {
      if (!guest) continue;
      guest->RemoveIcon();
      guest->SetCurrentAction(TWeddingGuest::kActionIdle);
      guest->mInLoveGame = false;
      guest->SetCurrentNeed(need);
      ShowParticle(guest->ResetNeed(), guest);
    }
    mLoveGuest1 = nullptr;
    mLoveGuest2 = nullptr;
    for (auto* heart : {&mLoveHeart1, &mLoveHeart2}) {
      RemoveChildFromRootSprite(*heart);
      heart->reset();
    }
    mLoveGameAccepted = false;
    if (mPlanner) mPlanner->RemoveIcon();
    mMatchGameDelay = kRetryInterval;
    if (hadPair) mLoveIdleTime = 0;
    mLoveGameTime = kRetryInterval;
  }
}

void TGameLevel::PrepareLovesickGame() {
  // 1. The seated guests eating a course, women and men apart.
  std::vector<SSeated> women;
  std::vector<SSeated> men;
  for (const auto& table : mTables) {
    if (!table) continue;
    for (int seat = 0; seat < table->mNumSeats; ++seat) {
      TWeddingGuest* guest = GetGuest(table.get(), seat);
      if (!guest || !EatingCourse(guest)) continue;
      if (guest->mGuestType >= 9 && guest->mGuestType <= 14)
        women.push_back({guest, table.get(), seat});
      else if (guest->mGuestType >= 0 && guest->mGuestType <= 8)
        men.push_back({guest, table.get(), seat});
    }
  }
  // 2.
  if (women.empty() || men.empty()) return;
  // 3. Neighbours at one table are never offered.
  SSeated a{};
  SSeated b{};
  for (int rejected = 0;;) {
    a = women[static_cast<size_t>(Utilities::GetRandomRange(0, static_cast<int>(women.size()) - 1))];
    b = men[static_cast<size_t>(Utilities::GetRandomRange(0, static_cast<int>(men.size()) - 1))];
    if (a.table != b.table || (a.seat - b.seat != 1 && b.seat - a.seat != 1)) break;
    if (++rejected >= kMaxRejectedPairs) {
      mLoveGuest1 = nullptr;
      mLoveGuest2 = nullptr;
      return;
    }
  }
  // 4.
  mLoveGuest1 = a.guest;
  mLoveGuest2 = b.guest;
  for (TWeddingGuest* guest : {mLoveGuest1, mLoveGuest2}) {
    guest->RemoveIcon();
    guest->mInLoveGame = true;
  }
  if (!mPlanner) return;
  TRect r;
  mPlanner->GetSpriteRect(&r, -1);
  auto balloon = TMovingParticle::Create(10515);
  balloon->mLevel = this;
  balloon->LoadParticle(str("ui/Brisel_ThoughtBalloon"), TPoint(r.left, r.top), 0.0f);
  balloon->LoadLayer(mLoveGuest1->mImageName, TUnit(10), TUnit(10));
  balloon->LoadLayer2(mLoveGuest2->mImageName, TUnit(70), TUnit(10));
  balloon->SetSpritePos(static_cast<float>(r.left + TUnit(0)), static_cast<float>(r.top - TUnit(70)), -1);
  AddChildToRootSprite(balloon);
  mPlanner->SetCurIcon(balloon);
  mTutorial.SetLovesickCouple(mLoveGuest1, mLoveGuest2);
  mTutorial.NotifyOfEvent(str("REQUEST_DESIRE"), TWeddingGuest::kNeedReseat);
}

void TGameLevel::StartLoveHearts() {
  if (!mLoveGuest1 || !mLoveGuest2) return;
  if (mPlanner) mPlanner->RemoveIcon();
  mLoveNeed1 = mLoveGuest1->GetCurrentNeed();
  mLoveNeed2 = mLoveGuest2->GetCurrentNeed();
  const std::pair<TWeddingGuest*, std::shared_ptr<TMovingParticle>*> pairs[] = {{mLoveGuest1, &mLoveHeart1},
                                                                                {mLoveGuest2, &mLoveHeart2}};
  for (const auto& [guest, heart] : pairs) {
    guest->SetCurrentAction(TWeddingGuest::kActionLoveMatch);
    TRect r;
    guest->GetSpriteRect(&r, -1);
    const TPoint at(r.left, r.top);
    *heart = TMovingParticle::Create(10515);
    (*heart)->mLevel = this;
    (*heart)->LoadParticle(guest->GetThoughtBalloon(), at, 0.0f);
    (*heart)->LoadLayer(str("ui/heart"), TUnit(12), TUnit(14));
    (*heart)->SetRepeatPath(at, mMatchGameLength);
    AddChildToRootSprite(*heart);
    guest->SetCurIcon(*heart);
    guest->UpdateIconPosition(true);
  }
  mLoveGameAccepted = true;
}

void TGameLevel::CheckLoveMatch(TWeddingGuest* guest) {
  if (!guest || (guest != mLoveGuest1 && guest != mLoveGuest2) || !guest->GetCurrentTable()) return;
  TWeddingTable* table = guest->GetCurrentTable();
  const int seat = guest->GetSeatIndex();
  auto inPair = [this](const TWeddingGuest* g) { return g && (g == mLoveGuest1 || g == mLoveGuest2); };
  if (!inPair(GetGuest(table, seat - 1)) && !inPair(GetGuest(table, seat + 1))) return;
  // 1. Kept for the next wedding.
  if (TSettings* settings = TSettings::GetInstance())
    if (CV52::TPrefsBase* prefs = settings->GetPreferences()) {
      prefs->SetInt(str("FutureBride"), mLoveGuest2->mGuestType, mUser, true);
      prefs->SetInt(str("FutureGroom"), mLoveGuest1->mGuestType, mUser, true);
    }
  // 2.
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddPerfectMatch();
  mTutorial.NotifyOfEvent(str("BRISEL_EVENT_SOLVED"), TTutorialManager::kLovesickPair);
  // 3.
  const std::pair<TWeddingGuest*, std::pair<std::shared_ptr<TWeddingStateAnim>*, std::shared_ptr<TMovingParticle>*>>
      bursts[] = {{mLoveGuest1, {&mHeartBurst1, &mLoveHeart1}}, {mLoveGuest2, {&mHeartBurst2, &mLoveHeart2}}};
  for (const auto& [g, parts] : bursts) {
    const std::shared_ptr<TWeddingStateAnim>& burst = *parts.first;
    const std::shared_ptr<TMovingParticle>& heart = *parts.second;
    if (!burst) continue;
    TPoint at = g->CalculatePositionForIcon();
    if (heart) {
      at.x += heart->GetSpriteWidth() / 2;
      at.y += heart->GetSpriteHeight() / 2;
    }
    burst->SetSpritePos(static_cast<float>(at.x), static_cast<float>(at.y), -1);
    burst->SetVisible(true);
    burst->PlayState(0, 1);
  }
  // 4.
  TRect r1;
  TRect r2;
  mLoveGuest1->GetSpriteRect(&r1, -1);
  mLoveGuest2->GetSpriteRect(&r2, -1);
  const TRect both(std::min(r1.left, r2.left), std::min(r1.top, r2.top), std::max(r1.right, r2.right),
                   std::max(r1.bottom, r2.bottom));
  AddParticle(kMatchPoints, TPoint((both.left + both.right) / 2, both.top), 20, nullptr, str("scoreMatch"), true);
  AddLevelScore(kMatchPoints);
  // 5.
  for (TWeddingGuest* g : {mLoveGuest1, mLoveGuest2}) g->RemoveIcon();
  for (auto* heart : {&mLoveHeart1, &mLoveHeart2}) {
    RemoveChildFromRootSprite(*heart);
    heart->reset();
  }
  // The pair's game is over: neither is marked for it any more.
  for (TWeddingGuest* g : {mLoveGuest1, mLoveGuest2}) {
    g->mInLoveGame = false;
    g->ResetTolerance();
    const int need = g->ResetNeed();
    if (g->GetCurState() != 2) DoNewItem(need, g);
  }
  // 6.
  mLoveGuest1 = nullptr;
  mLoveGuest2 = nullptr;
  mMatchGameDelay = kNever;
  mMatchGameLength = kNever;
}
