/*
 * Writes seating wishes into guests as a single number plus an icon, and scores a neighbour
 * against such a number. The Set functions encode the kind of wish as an offset added to a guest
 * type or table id, and MatchWithNeighbor undoes that by range. IsPositiveRequestPossible and
 * ChooseLikedGuest only pick candidates and write nothing.
 */
#include "gameplay/puzzlebuilder.h"

#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "mobile/utilities/uiutilities.h"

void TPuzzleBuilder::SetPositiveRequest(TWeddingGuest* guest, TWeddingGuest* partner) {
  if (!guest || !partner) return;
  guest->mMatchType = partner->mGuestType;
  guest->mMatchIcon = partner->mImageName;
}

void TPuzzleBuilder::SetNegativeRequest(TWeddingGuest* guest, TWeddingGuest* partner) {
  if (!guest || !partner) return;
  // Type 7 becomes 27. Types have to stay below 80, or the sum would reach the table codes.
  guest->mMatchType = partner->mGuestType + SeatingWish::kNotNextTo;
  guest->mMatchIcon = partner->mImageName;
}

void TPuzzleBuilder::SetTableRequest(TWeddingGuest* guest, TWeddingTable* table) {
  if (!guest || !table) return;
  // Table 3 becomes 103; an id of 50 or more would read as a wish against a table.
  guest->mMatchType = table->mTableId + SeatingWish::kAtTable;
  guest->mMatchIcon = table->mIconName;
}

bool TPuzzleBuilder::IsPositiveRequestPossible(TWeddingGuest* guest, TWeddingGuest* left, TWeddingGuest* right) {
  if (!guest) return false;
  for (TWeddingGuest* candidate : {left, right}) {
    if (!candidate || guest->IsEitherNeighborOfThisType(candidate->mGuestType)) continue;
    if (guest->DoYouLike(candidate->mGuestType)) return true;
  }
  return false;
}

TWeddingGuest* TPuzzleBuilder::ChooseLikedGuest(TWeddingGuest* guest, TWeddingGuest* left, TWeddingGuest* right) {
  if (!guest) return right;
  const bool likesLeft = guest->DoYouLike(left ? left->mGuestType : -1);
  const bool likesRight = guest->DoYouLike(right ? right->mGuestType : -1);
  if (likesLeft && likesRight) return Utilities::GetRandomRange(0, 1) == 1 ? left : right;
  return likesLeft ? left : right;
}

int TPuzzleBuilder::MatchWithNeighbor(const TWeddingGuest& guest, const TWeddingGuest* neighbour) {
  if (!neighbour) return 0;
  const int code = guest.mMatchType;
  if (code == SeatingWish::kNone || neighbour->mGuestType == code) return 1;
  // For code 27 a neighbour of type 7 gives -1 and one of type 4 gives 1. Table codes fall through
  // to 0, as does an unmet wish for a type.
  if (code >= SeatingWish::kNotNextTo && code < SeatingWish::kAtTable)
    return neighbour->mGuestType + SeatingWish::kNotNextTo == code ? -1 : 1;
  return 0;
}
