// TGameLevel's seating puzzle: a guest just seated is judged against its
// wish and its neighbours' wishes, reseat requests are handed out and
// checked. Table wishes name a table by its id (100 + id wants it, 150 + id
// refuses it), the same id the wish builder and the level file use.
#include <vector>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "core/sound/sound.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/puzzlebuilder.h"
#include "gameplay/statuswidget.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "mobile/utilities/uiutilities.h"

using CV52::str;

namespace {

// Counts how well a chair suits a guest, from the guests on either side or from the table's id,
// and lets that count decide points, tolerance, combo and next need. CheckIndividualMatch does
// this for a newcomer, then for neighbours still waiting for company, and finally hands both
// neighbours to CheckNewMatch, which closes reseat requests that have come true. mSeatingCombo is
// shared by these steps and has to be updated before ScoreSeatingMatch reads it. Reseating starts
// apart from this: TriggerReseatingRequest marks a guest, and AssignReseatRequest chooses the
// wish.
constexpr int kCrasherCost = 50;
constexpr int kSeatWishWait = 5000;
// What a seated crasher waits for next: being sent away.
constexpr int kCrasherNextNeed = 15;

// A refused guest type is stored as 20 plus the type, so 23 refuses type 3. Values from 0 to 19
// name a wanted type, and -1 is no wish.
bool IsDislike(int wish) { return wish >= 20 && wish <= 99; }

// How a table counts against a table wish: 1 met, 0 not.
int TableMatch(int wish, const TWeddingTable* table) {
  // Without a table even a refusal counts as not met. The 150 test must come first because 153
  // passes both tests: at table 3, wish 103 gives 1 and wish 153 gives 0.
  if (!table) return 0;
  if (wish >= 150) return table->mTableId != wish - 150 ? 1 : 0;
  if (wish >= 100) return table->mTableId == wish - 100 ? 1 : 0;
  return 0;
}

// An empty chair or a missing table gives -1. A refused type, wish - 20, is never below 0, so an
// empty chair cannot be taken for the refused guest.
int KindAt(const TGameLevel& level, TWeddingTable* table, int seat) {
  const TWeddingGuest* guest = table ? level.GetGuest(table, seat) : nullptr;
  return guest ? guest->mGuestType : -1;
}

}  // namespace

void TGameLevel::SettleSeatedGuest(TWeddingGuest* guest, int nextNeed) {
  // The next need goes in before ResetNeed, because ResetNeed's answer is what DoNewItem receives.
  guest->SetNextNeed(nextNeed);
  guest->RemoveIcon();
  const int need = guest->ResetNeed();
  DoNewItem(need, guest);
}

void TGameLevel::ScoreSeatingMatch(int points, TWeddingGuest* guest) {
  // The caller has already raised the combo, so 1 means the first match of a run, which earns the
  // plain points.
  if (mSeatingCombo == 1) {
    AddParticle(points, GetTopCenterPoint(guest), 2, nullptr, str("scoreSeating"), false);
    AddLevelScore(points);
  } else {
    AddPointsForSeatingCombo(points, guest);
  }
}

void TGameLevel::CheckIndividualMatch(TWeddingTable* table, TWeddingGuest* guest) {
  if (!table || !guest) return;
  const int seat = guest->GetSeatIndex();
  const int wish = guest->mMatchType;
  TWeddingGuest* left = GetGuest(table, seat - 1);
  TWeddingGuest* right = GetGuest(table, seat + 1);
  // 1.
  guest->mCurrentAction = TWeddingGuest::kActionIdle;
  const int adjacent = table->GetNumAdjacentSeats(seat);
  const int freeNext = table->GetNumEmptySeatsNextToSeat(seat);
  // 2.
  const int total = wish < 100 ? GetNumMatchesForGuestNextToAnotherGuest(guest, left) +
                                     GetNumMatchesForGuestNextToAnotherGuest(guest, right)
                               : TableMatch(wish, table);
  const bool dislike = IsDislike(wish);
  // 3.
  bool matched = false;
  if (total < 1) {
    // With a free chair alongside, a wish about neighbours can still come true, so a total of 0
    // costs nothing yet. A table wish, or a guest with no free chair beside it, is decided now and
    // 0 already costs tolerance.
    if (freeNext > 0 && wish < 100) {
      if (total < 0) {
        guest->DecreaseToleranceToNextLevel();
        guest->ShowAngryAnimation();
      }
    } else {
      guest->DecreaseToleranceToNextLevel();
      guest->ShowAngryAnimation();
    }
  } else {
    matched = true;
    guest->ResetTolerance();
    mLevelMetrics.IncrementValue(str("SeatingMatchesMade"), 1);
  }
  // 5.
  const bool crasher = IsCrasher(*guest);
  // A like settles at its first match. A dislike settles once the total equals the number of
  // adjacent seats or falls below 0: with two such seats, a total of 1 still waits and 2 settles.
  const bool settled = (dislike && (total == adjacent || total < 0)) || (!dislike && total > 0) || freeNext == 0 ||
                       wish >= 100 || crasher;
  if (settled) {
    SettleSeatedGuest(guest, crasher ? kCrasherNextNeed : TWeddingGuest::kNeedGift);
    // A crasher costs points whether or not its wish was met, and it leaves the combo untouched.
    if (crasher) {
      AddParticle(-kCrasherCost, GetTopCenterPoint(guest), 2, nullptr, str("scoreWeddingCrashing"), false);
      AddLevelScore(-kCrasherCost);
    } else if (!matched) {
      mSeatingCombo = 0;
    } else {
      ++mSeatingCombo;
      ScoreSeatingMatch(mSeatingPoints, guest);
    }
  } else {
    // Still undecided: the guest takes the waiting need that step 6 looks for when somebody else
    // sits down beside it.
    guest->SetNextNeed(TWeddingGuest::kNeedSeatWishWait);
    const int need = guest->ResetNeed();
    guest->mSeatWishTimer = kSeatWishWait;
    DoNewItem(need, guest);
  }
  // 6. Neighbours waiting for company are judged again.
  for (TWeddingGuest* neighbour : {left, right}) {
    if (!neighbour || neighbour->GetCurrentNeed() != TWeddingGuest::kNeedSeatWishWait) continue;
    const int view = GetNumMatchesForGuestNextToAnotherGuest(neighbour, guest);
    const int freeN = table->GetNumEmptySeatsNextToSeat(neighbour->GetSeatIndex());
    // A waiting neighbour is closed by a newcomer it likes, by one that counts against it, or by
    // its last free chair filling up. A dislike with a positive view keeps waiting while a chair
    // is free.
    if (!((!IsDislike(neighbour->mMatchType) && view > 0) || freeN == 0 || view < 0)) continue;
    SettleSeatedGuest(neighbour, TWeddingGuest::kNeedGift);
    if (view < 1) {
      neighbour->DecreaseToleranceToNextLevel();
      neighbour->ShowAngryAnimation();
      mSeatingCombo = 0;
    } else {
      // The combo grows by view, not by one. A view of 2 on a combo of 0 makes it 2, so at 30
      // points a match 60 points go through the combo path.
      mSeatingCombo += view;
      ScoreSeatingMatch(view * mSeatingPoints, neighbour);
    }
    mLevelMetrics.IncrementValue(str("SeatingMatchesMade"), 1);
  }
  // 7.
  CheckNewMatch(left, false);
  CheckNewMatch(right, false);
  // 8.
  mTutorial.NotifyOfEvent(str(total < 1 ? "IS_SEATED_INCORRECTLY" : "IS_SEATED_CORRECTLY"), 0, guest);
  mTutorial.NotifyOfEvent(str("IS_SEATED"), 0, guest);
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance()) metrics->AddSeatingRequestsSolved(total);
  if (const auto& sound = mSoundEffects[total < 1 ? kSndSeatingPuzzelOk : kSndSeatingPuzzelPerfect])
    sound->Play(false, 0);
}

void TGameLevel::CheckNewMatch(TWeddingGuest* guest, bool fromPlayer) {
  // 1.
  if (!guest) return;
  TWeddingTable* table = guest->GetCurrentTable();
  const int seat = guest->GetSeatIndex();
  const int leftKind = KindAt(*this, table, seat - 1);
  const int rightKind = KindAt(*this, table, seat + 1);
  if (table && fromPlayer) {
    // Passing false keeps the recursion one step deep; the neighbours do not check this guest
    // again.
    CheckNewMatch(GetGuest(table, seat - 1), false);
    CheckNewMatch(GetGuest(table, seat + 1), false);
  }
  // 2.
  if (guest->GetCurrentNeed() != TWeddingGuest::kNeedReseat) return;
  const int wish = guest->mMatchType;
  bool satisfied = false;
  if (wish == -1 || wish == leftKind || wish == rightKind)
    satisfied = true;
  else if (IsDislike(wish))
    satisfied = leftKind != wish - 20 && rightKind != wish - 20;
  else if (table && wish >= 100)
    satisfied = TableMatch(wish, table) == 1;
  // 3.
  if (!satisfied && !fromPlayer) return;
  guest->RestoreStateAfterReseat();
  // 4.
  if (satisfied) {
    AddParticle(mNewMatchPoints, GetTopCenterPoint(guest), 2, nullptr, str("scoreReseat"), false);
    AddLevelScore(mNewMatchPoints);
    guest->ResetTolerance();
    mLevelMetrics.IncrementValue(str("ReSeatingMatchesMade"), 1);
    mTutorial.NotifyOfEvent(str("IS_RESEATED_CORRECTLY"), 0);
  } else {
    guest->ShowAngryAnimation();
    mTutorial.NotifyOfEvent(str("IS_RESEATED_INCORRECTLY"), 0);
  }
  mTutorial.NotifyOfEvent(str("IS_RESEATED"), 0);
}

bool TGameLevel::AssignReseatRequest(TWeddingGuest* guest) {
  if (!guest) return false;
  TWeddingTable* own = guest->GetCurrentTable();
  const int seat = guest->GetSeatIndex();
  // 1.
  const int leftKind = KindAt(*this, own, seat - 1);
  const int rightKind = KindAt(*this, own, seat + 1);
  // 2.
  struct SCandidate {
    TWeddingGuest* left;
    TWeddingGuest* right;
  };
  std::vector<SCandidate> candidates;
  for (const auto& table : mTables) {
    if (!table) continue;
    for (int s = 0; s < table->mNumSeats; ++s) {
      TWeddingGuest* left = GetGuest(table.get(), s - 1);
      TWeddingGuest* right = GetGuest(table.get(), s + 1);
      const auto current = [&](const TWeddingGuest* g) {
        return g && (g->mGuestType == leftKind || g->mGuestType == rightKind);
      };
      // Chairs beside a type the guest already sits next to are passed over, so the new wish asks
      // for a change of company.
      if (current(left) || current(right)) continue;
      if (TPuzzleBuilder::IsPositiveRequestPossible(guest, left, right)) candidates.push_back({left, right});
    }
  }
  // 3.
  if (!candidates.empty()) {
    const SCandidate& pick =
        candidates[static_cast<size_t>(Utilities::GetRandomRange(0, static_cast<int>(candidates.size()) - 1))];
    TPuzzleBuilder::SetPositiveRequest(guest, TPuzzleBuilder::ChooseLikedGuest(guest, pick.left, pick.right));
  } else {
    if (mTables.empty()) return false;
    size_t index = static_cast<size_t>(Utilities::GetRandomRange(0, static_cast<int>(mTables.size()) - 1));
    // Steps on from the guest's own table, wrapping at the end: with three tables and its own at
    // index 2, the request names index 0.
    if (mTables[index].get() == own) index = (index + 1) % mTables.size();
    TPuzzleBuilder::SetTableRequest(guest, mTables[index].get());
  }
  // 4.
  ShowParticle(TWeddingGuest::kNeedReseat, guest);
  mLevelMetrics.IncrementValue(str("ReSeatingRequestsGenerated"), 1);
  return true;
}

void TGameLevel::TriggerReseatingRequest(int guestKind) {
  std::vector<TWeddingGuest*> seated;
  for (const auto& table : mTables) {
    if (!table) continue;
    for (int s = 0; s < table->mNumSeats; ++s) {
      TWeddingGuest* guest = GetGuest(table.get(), s);
      if (!guest || (guestKind != -1 && guest->mGuestType != guestKind)) continue;
      if (guest->CanBeReseated()) seated.push_back(guest);
    }
  }
  if (seated.empty()) return;
  TWeddingGuest* pick = seated[static_cast<size_t>(Utilities::GetRandomRange(0, static_cast<int>(seated.size()) - 1))];
  // This just marks the guest. If the pick is in the love game the call ends without choosing
  // another.
  if (!pick->mInLoveGame) pick->mReseatPending = true;
}
