// TGameLevel's floor: the guest tables, the planner's table and its
// glasses, the walking characters, and their walk in the play tick. Every
// position is design units plus the device padding; a character's speed is
// the level's design units per second made pixels.
#include <string>

#include "compat/cv40/animated_sprite40.h"
#include "base/debug.h"
#include "core/texture/texture.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/planningselections.h"
#include "gameplay/unit.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"

using CV52::str;

namespace {

// These types are set on the tables as they are made, so that later code can tell what kind of
// object was tapped or reached.
constexpr int32_t kGuestTableType = 1301;
constexpr int32_t kPlannerTableType = 1307;

// The planner's fifteen states, in order.
constexpr const char* kPlannerStates[] = {
    "characters/brisel/brisel_idle.xml",          "characters/brisel/brisel_standplate",
    "characters/brisel/brisel_walkleft.xml",      "characters/brisel/brisel_walkplate_left",
    "characters/brisel/brisel_walkforward.xml",   "characters/brisel/brisel_walkplate_front",
    "characters/brisel/brisel_walkback.xml",      "characters/brisel/brisel_walkplate_back",
    "characters/brisel/brisel_walkright.xml",     "characters/brisel/brisel_walkplate_right",
    "characters/brisel/brisel_hair.xml",          "characters/brisel/brisel_scratch.xml",
    "characters/brisel/brisel_yawn.xml",          "characters/brisel/brisel_wavinghands.xml",
    "characters/brisel/brisel_happy.xml"};

float Speed(float designUnitsPerSecond) { return static_cast<float>(TUnit(designUnitsPerSecond)); }

// The table's picture under a planning style: the style, an underscore and
// the last character of the level file's picture.
str StyledImage(const str& style, const str& image) {
  std::string name = std::string(style.get_utf8()) + "_";
  const std::string own = image.get_utf8();
  // With the style "rose", the picture "table_2" becomes "rose_2". The check matters because
  // back() must not be called on an empty string; such a picture gives "rose_".
  if (!own.empty()) name += own.back();
  return str(name.c_str());
}

}  // namespace

void TGameLevel::LoadWeddingTables() {
  TPlanningSelections* planning = TPlanningSelections::GetInstance();
  // Without planning selections the style is empty, and the level file's own pictures are used
  // below.
  const str style = planning ? planning->mGuestTableStyle : str();
  for (const SLevelTableEntry& entry : mLevelFile.mObjects.mTables) {
    // The marked entry becomes the head table and adds itself to mTables and the obstacles, so no
    // guest table is made for it.
    if (entry.mBridal) {
      LoadBridalTable(entry);
      continue;
    }
    auto table = TWeddingTable::Create(506);
    table->mLevel = this;
    table->SetType(kGuestTableType);
    table->mTableId = entry.mTableId;
    AddObject(table, false);
    const str image = style.empty() ? entry.mTableImage : StyledImage(style, entry.mTableImage);
    CheckLevelPicture("tableImage", image);
    table->LoadTable(image, entry.mNumChairs, static_cast<int>(DeviceX(entry.mX)), static_cast<int>(DeviceY(entry.mY)),
                     mChairImage);
    CheckLevelPicture("markImage", TWeddingTable::MarkPicture(entry.mMarkImage));
    table->SetMarkFile(entry.mMarkImage, !style.empty());
    table->mBlue = entry.mBlue;
    mTables.push_back(table);
    const int x = static_cast<int>(DeviceX(entry.mX));
    const int y = static_cast<int>(DeviceY(entry.mY));
    // Comes after LoadTable because the sprite's size is part of the rectangle.
    mObstacleRects.emplace_back(x, y, x + table->GetSpriteWidth(), y + table->GetSpriteHeight());
  }
}

void TGameLevel::ChangeChairTextureAtAllTables(const str& image) {
  // Entries are used unchecked, so mTables must hold no null table when this runs.
  for (const auto& table : mTables) table->ChangeChairTexture(image);
}

void TGameLevel::CreateBriselTable() {
  mBriselTable = TDishBin::Create(10507);
  mBriselTable->mLevel = this;
  AddObject(mBriselTable, false);
  // Set before the picture is chosen and before the glasses are made, since both depend on it.
  mNumMoodBoosts = mLevelFile.mNumMoodBoosts;
  mBriselTable->SetType(kPlannerTableType);
  const bool boosts = mNumMoodBoosts >= 1;
  if (mGuestsFavors) {
    CreateFavourTable();
  } else {
    mBriselTable->LoadDishBin(str(boosts ? "tables/champagnetable" : "tables/briseltable"));
    mBriselTable->SetSpritePos(DeviceX(8), DeviceY(boosts ? 556 : 506), -1);
    const int left = static_cast<int>(DeviceX(8));
    // With boosts the table is placed at 556 and its obstacle starts ten units lower, at 566;
    // without them both start at 506.
    const int top = static_cast<int>(DeviceY(boosts ? 566 : 506));
    const int bottom = static_cast<int>(DeviceY(boosts ? 616 : 556));
    mObstacleRects.emplace_back(left, top, left + mBriselTable->GetSpriteWidth(),
                                bottom + mBriselTable->GetSpriteHeight());
  }
  int column = 0;
  int row = 0;
  for (int i = 0; i < 3; ++i) {
    auto glass = TWeddingSprite::Create(10509 + i);
    glass->mLevel = this;
    glass->SetTexture(CV52::TTexture::Get(str("objects/champagneglass")));
    // The glasses stand in two columns, each 8 units lower than the last: 28 by 516, then 42 by
    // 524, then 18 by 532, where the new row shifts 10 to the left. The favour table lowers them
    // all by 30.
    glass->SetSpritePos(DeviceX(static_cast<float>(28 + 14 * column - 10 * row)),
                        DeviceY(static_cast<float>(516 + 8 * i + (mGuestsFavors ? 30 : 0))), -1);
    // All three are made and the surplus hidden, so mChampagneGlasses has no gaps: with two boosts
    // the first two show.
    glass->SetVisible(i < mNumMoodBoosts);
    AddObject(glass, false);
    mChampagneGlasses[static_cast<size_t>(i)] = glass;
    column = (column + 1) % 2;
    if (column == 0) ++row;
  }
}

// Makes the planner and enters her in the two lists that drive her: mWaitresses for the walk in
// UpdateWaitress and mDepthSprites for the drawing order. Her type there keeps her apart from the
// servers.
void TGameLevel::CreatePlanner() {
  mPlanner = TWeddingWaitress::Create(10510);
  mPlanner->mLevel = this;
  AddObject(mPlanner, false);
  // Added before PlayState below, which needs the idle state to be in place. States are known by
  // position, so the order of the names must stay as it is.
  for (const char* state : kPlannerStates) mPlanner->AddState(str(state));
  mPlanner->SetObsRect(mObstacleRects);
  mPlanner->mSpeed = Speed(mPlannerSpeed);
  mPlanner->mMaxQueue = mWaitressMaxQueue;
  mPlanner->LoadSelected(str("images/character/selectCircle"));
  mPlanner->SetType(TWeddingWaitress::kPlanner);
  mPlanner->mFrameTime = 50;
  mWaitresses.push_back(mPlanner);
  // A bare pointer that keeps nothing alive. The shared pointers in mPlanner and mWaitresses do
  // that, so she must leave this list before they let go of her.
  mDepthSprites.push_back(mPlanner.get());
  mPlanner->PlayState(kWaitressIdle, 1);
  mPlanner->SetStartPoint(CV52::TPoint(static_cast<int>(DeviceX(124)), static_cast<int>(DeviceY(620))));
}

// Adds one server, and does nothing once the level's limit is reached, so the caller gets no sign
// of a refusal.
void TGameLevel::AddWaitress(int colour) {
  if (mWaitressCount >= mMaxWaitresses) return;
  auto server = TWeddingWaitress::Create(506);
  server->mLevel = this;
  AddObject(server, false);
  server->Load(colour);
  server->SetType(TWeddingWaitress::kServer);
  server->SetObsRect(mObstacleRects);
  server->mSpeed = Speed(mWaitressSpeed);
  server->mMaxQueue = mWaitressMaxQueue;
  server->mFrameTime = 66;
  server->PlayState(kWaitressIdle, 1);
  server->SetStartPoint(CV52::TPoint(static_cast<int>(DeviceX(800)), static_cast<int>(DeviceY(400))));
  // The walk list holds a shared pointer and the depth list a bare one, as with the planner, so a
  // server has to be taken out of both.
  mWaitresses.push_back(server);
  mDepthSprites.push_back(server.get());
  // The first server takes the taps when the level starts.
  if (!mActiveWaitress) mActiveWaitress = server;
  // Counts servers only, although the planner is in mWaitresses too, so the size of that list is
  // not what the limit is checked against.
  ++mWaitressCount;
}
