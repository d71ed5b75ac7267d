/*
 * Sets up a table from level values: its texture, position, a row of evenly spaced chairs and a
 * mark, then answers questions about its seats. LoadTable works out the spacing before calling
 * AddChairs, which relies on mNumSeats and mSeatSpacing being set. Occupancy lives in mSeatTaken,
 * apart from the chair objects in mChairs; the functions here only clear it and read it.
 */
#include "gameplay/weddingtable.h"

#include <string>

#include "base/debug.h"
#include "core/texture/texture.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingstateanim.h"

using CV52::str;

TWeddingTable::TWeddingTable(int layer) : TWeddingObject(layer), mMark(TWeddingSprite::Create(0)) {}

TWeddingTable::~TWeddingTable() = default;

std::shared_ptr<TWeddingTable> TWeddingTable::Create(int layer) { return std::make_shared<TWeddingTable>(layer); }

bool TWeddingTable::LoadTable(const str& image, int seats, int x, int y, const str& chairImage) {
  // The check comes before any change, so a refused call leaves the table as it was. A larger
  // count would run past mSeatTaken, and zero would divide by zero below.
  if (seats < 1 || seats > kMaxSeats) {
    CV52::jxWriteDbg(str(("TWeddingTable::LoadTable: table " + std::to_string(mTableId) + " has " +
                          std::to_string(seats) + " chairs; a table seats 1 to 16")
                             .c_str()));
    return false;
  }
  mOpenCoffeeRequests = 0;
  mOpenTissueRequests = 0;
  SetTexture(CV52::TTexture::Get(image));
  SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
  mNumSeats = seats;
  // With TUnit taken as one to one, a 300 wide table with 4 seats gives 276 / 4 - 2 = 67, so the
  // chairs stand at x 24, 91, 158 and 225.
  mSeatSpacing = (GetSpriteWidth() - TUnit(24)) / seats - TUnit(2);
  for (bool& taken : mSeatTaken) taken = false;
  AddChairs(chairImage);
  mCheckmark->mAnchor = 8;
  mCheckmark->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2),
                           static_cast<float>(GetSpriteHeight() / 2 - TUnit(20)), -1);
  return true;
}

void TWeddingTable::AddChairs(const str& chairImage) {
  int x = TUnit(24);
  for (int seat = 0; seat < mNumSeats; ++seat) {
    std::shared_ptr<TWeddingChair> chair = TWeddingChair::Create(-1);
    chair->LoadObj(this, seat, chairImage);
    AddChild(chair);
    chair->mAnchor = 2;
    chair->SetSpritePos(static_cast<float>(x), static_cast<float>(TUnit(4)), -1);
    chair->ResetCheckmark(this, static_cast<float>(x) + static_cast<float>(chair->GetSpriteWidth()) * 0.5f,
                          static_cast<float>(chair->GetSpriteHeight()) * 0.5f);
    mChairs.push_back(chair);
    x += mSeatSpacing;
  }
}

void TWeddingTable::SetTableGraphic(const str& image) { SetTexture(CV52::TTexture::Get(image)); }

void TWeddingTable::ChangeChairTexture(const str& image) {
  for (const auto& chair : mChairs) chair->ChangeTexture(image);
}

str TWeddingTable::MarkPicture(const str& image) {
  str name = image;
  name.replace(str("table_icons"), str("icon"), str::kAllMatches);
  return name;
}

void TWeddingTable::SetMarkFile(const str& image, bool addToTable) {
  // mIconName keeps the name as given, while the mark's texture comes from the rewritten one.
  mIconName = image;
  mMark->SetTexture(CV52::TTexture::Get(MarkPicture(image)));
  if (addToTable) AddChild(mMark);
  mMark->mAnchor = 8;
  mMark->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2), static_cast<float>(TUnit(56)), -1);
}

std::shared_ptr<TWeddingChair> TWeddingTable::GetChair(int seat) const {
  if (seat < 0 || seat >= static_cast<int>(mChairs.size())) return nullptr;
  return mChairs[static_cast<size_t>(seat)];
}

bool TWeddingTable::IsSeatEmpty(int seat) const {
  if (seat < 0 || seat >= mNumSeats) return false;
  return !mSeatTaken[seat];
}

// Looks at the neighbours, not at the seat itself: with 4 seats and only seat 1 taken, seat 0
// gives 0 and seat 2 gives 1.
int TWeddingTable::GetNumEmptySeatsNextToSeat(int seat) const {
  int empty = 0;
  if (seat >= 1 && IsSeatEmpty(seat - 1)) ++empty;
  if (seat + 1 < mNumSeats && IsSeatEmpty(seat + 1)) ++empty;
  return empty;
}

int TWeddingTable::GetNumAdjacentSeats(int seat) const {
  if (seat == 0 || seat == mNumSeats - 1) return 1;
  return 2;
}
