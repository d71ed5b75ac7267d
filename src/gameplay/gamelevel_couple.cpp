// TGameLevel's head table and couple while the level loads: the head table
// with its goals and its couple, the head table laid out as a guest table
// when the level file marks one of its tables, the gift table beside it,
// the planning bonus; and, while the level plays, the partners of the
// guests' seating wishes and the taps that reach the head table.
#include <string>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "core/lua/lua_table.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/lookups.h"
#include "gameplay/planningselections.h"
#include "gameplay/puzzlebuilder.h"
#include "gameplay/scoretable.h"
#include "gameplay/selectiondialog.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtable.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// SetUpCoupleAsGuests gives this type to the gift table, and UpdateWaitress and OnHeadTableTouch
// later route arrivals and taps by it.
constexpr int32_t kGiftTableType = 1313;
// The head table stands with its bottom centre here, in design units.
constexpr float kHeadTableX = 620.0f;
constexpr float kHeadTableY = 170.0f;
constexpr int kBottomCentre = 7;
constexpr int kCentre = 8;
constexpr int kPlanningPointsPerChoice = 100;

bool Contains(const str& text, const char* part) {
  return std::string(text.get_utf8()).find(part) != std::string::npos;
}

}  // namespace

void TGameLevel::SetUpHeadTable(const SLevelSetting& setting) {
  TScoreTable& head = GetScoreTable();
  // Attached only when it hangs elsewhere, so a second call does not add the same child twice.
  if (mRootSprite && head.mParent != mRootSprite.get()) mRootSprite->AddChild(mScoreTable);
  TPlanningSelections* planning = TPlanningSelections::GetInstance();
  head.LoadTable(planning ? planning->mHeadTableImage : str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT));
  head.mExpertScore = setting.mHighScore;
  head.SetMaxHappiness(setting.mMaxCoupleHappiness);
  // The head table's clock starts from the level's whole time.
  head.mElapsed = mTotalTime;
  // Added to what the head table already holds rather than set; arcade mode leaves the goal alone.
  if (!mArcade) head.mGoalScore += setting.mPassScore;
  head.SetSpritePos(DeviceX(kHeadTableX), DeviceY(kHeadTableY), kBottomCentre);
  CV52::TRect rect;
  // Measured after the picture and the position are set, so the obstacle covers the place where
  // the table really stands.
  head.GetSpriteRect(&rect, 0);
  mObstacleRects.push_back(rect);
  PickBrideAndGroom();
}

void TGameLevel::PickBrideAndGroom() {
  GetScoreTable().SetBride(PrefInt(str("FutureBride"), 0, mUser));
  GetScoreTable().SetGroom(PrefInt(str("FutureGroom"), 0, mUser));
}

// Picks the four-seat style of picture name in three steps. A file picture holding both
// "bridaltable_" and "_x4" wins; otherwise the default plan maps to its own constant, and another
// plan gets the suffix, so "tables/plan" becomes "tables/plan_x4".
str TGameLevel::BridalTableImage(const str& planned, const str& fileImage) {
  if (Contains(fileImage, "bridaltable_") && Contains(fileImage, "_x4")) return fileImage;
  if (planned == str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT)) return str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT_X4);
  return planned + str("_x4");
}

// Loads the one head table again as a guest table at the level file's position, instead of making
// a second table. Its picture may come from the file or from the planning, and the two are told
// apart by comparing names.
void TGameLevel::LoadBridalTable(const SLevelTableEntry& entry) {
  TScoreTable& head = GetScoreTable();
  TPlanningSelections* planning = TPlanningSelections::GetInstance();
  const str planned = planning ? planning->mHeadTableImage : str(TSelectionDialog::BRIDALTABLE_ASSET_DEFAULT);
  const int x = static_cast<int>(DeviceX(entry.mX));
  const int y = static_cast<int>(DeviceY(entry.mY));
  const str image = BridalTableImage(planned, entry.mTableImage);
  // The planning's picture is not the file's to answer for.
  if (image == entry.mTableImage) CheckLevelPicture("tableImage", image);
  head.LoadAsGuestTable(image, entry.mNumChairs, x, y, mChairImage);
  CheckLevelPicture("markImage", TWeddingTable::MarkPicture(entry.mMarkImage));
  head.SetMarkFile(entry.mMarkImage, true);
  head.mBlue = entry.mBlue;
  head.mTableId = entry.mTableId;
  head.SettingCoupleAsGuests();
  // The head table joins the guest tables as the same shared object, so loops over mTables, such
  // as the chair texture change and the rowdy guest search, reach it too.
  mTables.push_back(mScoreTable);
  // The corner is the position from the level file and the size comes from the sprite, so this has
  // to follow the load.
  mObstacleRects.emplace_back(x, y, x + head.GetSpriteWidth(), y + head.GetSpriteHeight());
}

void TGameLevel::SetUpCoupleAsGuests() {
  // Without guest chairs the couple stays at an ordinary head table and mGiftTable is not made
  // here, which OnHeadTableTouch takes as the sign to send taps to the head table itself.
  if (!GetScoreTable().HasChairsForGuests()) return;
  mGiftTable = TDishBin::Create(5);
  mGiftTable->mLevel = this;
  AddObject(mGiftTable, false);
  mGiftTable->LoadDishBin(str("tables/gift_table"));
  mGiftTable->SetType(kGiftTableType);
  mGiftTable->SetSpritePos(DeviceX(kHeadTableX), DeviceY(kHeadTableY), kBottomCentre);
  // The middle of the picture, known only once LoadDishBin has run.
  mGiftTable->SetCheckmarkPos(mGiftTable->GetSpriteWidth() / 2, mGiftTable->GetSpriteHeight() / 2, kCentre);
  if (!mLevelFile.mObjects.mHasCoupleData) return;
  lua_State* L = CV52::jxWindowScriptState();
  if (!L) return;
  lua_getglobal(L, "gameObject");
  // Each early return from here on pops what was pushed, so the Lua stack is left at the height it
  // had on entry.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, "coupleData");
  // Takes gameObject from under coupleData. One value is left, so the single pop below, or the
  // table wrapper, clears the stack.
  lua_remove(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  CV52::TLuaTable couple(L);  // takes the table off the stack
  const TLevelFileReader reader(LevelFileName(), CurrentVenue());
  GetScoreTable().LoadCoupleData(&couple, &reader);
}

void TGameLevel::AddWeddingPlanningPoints(int correctChoices) {
  // Three correct choices give 300 points. None gives 0, and the pending flag is still set.
  mPlanningBonusPoints = kPlanningPointsPerChoice * correctChoices;
  AddLevelScore(mPlanningBonusPoints);
  mPlanningBonusPending = true;
  if (TGameMetricsManager* metrics = TGameMetricsManager::Instance())
    metrics->AddCorrectPlanningChoices(correctChoices);
  mLevelMetrics.SetValue(str("PlanningCorrectChoices"), correctChoices, false);
}

// Turns the seating wish of each active guest who is neither seated nor dancing into a request
// naming a real partner. Wishes from kNotAtTable upward need no partner and only show the
// particle.
void TGameLevel::LoadGuestMatch() {
  for (TWeddingGuest* guest : mActiveGuests) {
    if (!guest || guest->GetCurrentTable() || guest->GetCurrentAction() == TWeddingGuest::kActionDancing) continue;
    const int32_t wish = guest->mMatchType;
    if (wish >= SeatingWish::kNotAtTable) {
      ShowParticle(0, guest);
      continue;
    }
    // Wishes from kNotNextTo upward carry the guest type as an offset, so kNotNextTo + 3 means
    // type 3 and a refusal, while plain 3 means type 3 and a wish for company.
    const int32_t kind = wish < SeatingWish::kNotNextTo ? wish : wish - SeatingWish::kNotNextTo;
    TWeddingGuest* partner = nullptr;
    for (TWeddingGuest* other : mGuests) {
      if (!other) continue;
      // A negative kind names no type and asks the guest's own liking instead. The first match in
      // the list is taken, so the order of mGuests decides between several.
      if (kind < 0 ? guest->DoYouLike(other->mGuestType) : other->mGuestType == kind) {
        partner = other;
        break;
      }
    }
    // With no such partner in the level the guest gets neither a request nor a particle.
    if (!partner) continue;
    if (wish < SeatingWish::kNotNextTo)
      TPuzzleBuilder::SetPositiveRequest(guest, partner);
    else
      TPuzzleBuilder::SetNegativeRequest(guest, partner);
    ShowParticle(0, guest);
  }
}

void TGameLevel::CheckBrideZone(const CV52::TPoint& p) {
  TScoreTable& head = GetScoreTable();
  if (!head.mBridePanic) return;
  CV52::TRect rect;
  head.GetSpriteRect(&rect, 0);
  // The zone starts 70 units left of the table's middle and is 90 wide, so it leans left: around a
  // middle of 620 it runs from 550 to 640. It also reaches 100 units above the picture.
  const int left = (rect.left + rect.right) / 2 - TUnit(70);
  const bool inside = p.x >= left && p.x <= left + TUnit(90) && p.y >= rect.top - TUnit(100) && p.y <= rect.bottom;
  if (inside || mBriselEvents.Contains(p, TScoreTable::kBridezillaEvent))
    OnSpriteAction(&head, TScoreTable::kObjectType);
}

// Returns true when the tap is used up. A bride or groom who is asking for something is tried
// first, and a tap that misses them can still land on the table.
bool TGameLevel::OnHeadTableTouch(const CV52::TPoint& p) {
  TScoreTable& head = GetScoreTable();
  if (TWeddingGuest* asking = head.mRequester.get()) {
    CV52::TRect rect;
    asking->GetSpriteRect(&rect, 0);
    // Half the height is added below, so a figure 100 pixels high answers over 150.
    rect.bottom += (rect.bottom - rect.top) / 2;
    if (p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom) {
      OnSpriteAction(asking, 1500);
      return true;
    }
  }
  const int padX = CV52::THandheldPlatform::GetDevicePaddingX();
  const int padY = CV52::THandheldPlatform::GetDevicePaddingY();
  // A fixed box of 144 by 128 units rather than the sprite's own rectangle, so it also serves when
  // the gift table stands in the head table's place. The right and bottom edges are outside.
  if (p.x < TUnit(536) + padX || p.x >= TUnit(680) + padX || p.y < TUnit(0) + padY || p.y >= TUnit(128) + padY)
    return false;
  if (mGiftTable)
    OnSpriteAction(mGiftTable.get(), mGiftTable->mObjectType);
  else
    OnSpriteAction(&head, head.mObjectType);
  return true;
}
