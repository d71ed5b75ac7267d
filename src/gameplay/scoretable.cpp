/*
 * Runs the bride and groom at their table and keeps the level's score. Points lost in AddScore
 * become pending happiness; UpdateCouple moves it into the real happiness in timed steps, derives
 * a mood and turns a change of mood into animations, sounds, bubble texts and, at zero, the
 * bridezilla event. After that event the tick stands still until FixBride restores the couple. A
 * seat count above zero switches the tick to couple requests and away from bubbles and effects.
 * The level is a borrowed pointer, which LeaveLevel drops.
 */
#include "gameplay/scoretable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compat/cv40/shims.h"
#include "base/color.h"
#include "core/lua/lua_table.h"
#include "core/platform.h"
#include "core/sound/sound.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/hintbox.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/lookups.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

int32_t& TScoreTable::TIME_TO_NEXT_REQUEST() { return SGameplayProcessState::Get().mTimeToNextRequest; }

namespace {

str LookUp(const str& id) {
  CV52::TStringTable* strings = Strings();
  return strings ? strings->GetString(id) : str();
}

// Passes over a null sprite or one without a parent, so callers need not know whether it was ever
// attached.
void TakeOut(const std::shared_ptr<CV52::TSprite>& sprite) {
  if (sprite && sprite->mParent) sprite->mParent->RemoveChild(sprite);
}

}  // namespace

TScoreTable::TScoreTable(int layer)
    : TWeddingTable(layer),
      mBubble(THintBox::Create(10516)),
      mBride(TWeddingGuest::Create(1)),
      mGroom(TWeddingGuest::Create(1)),
      mDancers(TWeddingStateAnim::Create(10506)),
      mBrideX(TUnit(40)),
      mBrideY(TUnit(-38)),
      mGroomX(TUnit(106)),
      mGroomY(TUnit(-40)),
      mCoupleChair(TWeddingSprite::Create(-1)),
      mNextRequestTimer(TIME_TO_NEXT_REQUEST()) {
  // Both start with the default tolerance; LoadCoupleData writes the same pair again once it has
  // read the level's value.
  for (TWeddingGuest* guest : {mBride.get(), mGroom.get()}) {
    guest->mPatience = mRequestTolerance;
    guest->mMaxPatience = mRequestTolerance;
  }
}

// The level's depth list holds plain pointers to the couple, so they must be taken off it before
// the members are destroyed.
TScoreTable::~TScoreTable() { LeaveLevel(); }

void TScoreTable::LeaveLevel() {
  TakeOut(mBubble);
  if (HasChairsForGuests()) {
    for (const std::shared_ptr<TWeddingGuest>& guest : {mBride, mGroom}) {
      // A guest who hangs under another sprite by now, such as the dance floor after SendToDance,
      // is left there.
      if (mLevel && mLevel->mRootSprite && guest->mParent == mLevel->mRootSprite.get()) TakeOut(guest);
      // The depth list does not own its sprites: leave none behind.
      if (mLevel) std::erase(mLevel->mDepthSprites, static_cast<CV52::TSprite*>(guest.get()));
    }
  }
  // Whatever still holds the table must not reach back into a level that
  // is going away.
  mLevel = nullptr;
}

std::shared_ptr<TScoreTable> TScoreTable::Create(int layer) { return std::make_shared<TScoreTable>(layer); }

// --- Layouts -----------------------------------------------------------------------

void TScoreTable::LoadTable(const str& image) {
  // Loading clears the goal, so a goal has to be set after this call.
  mGoalScore = 0;
  if (std::shared_ptr<CV52::TTexture> texture = CV52::TTexture::Get(image)) SetTexture(texture);

  mBubble->SetBackground(CV52::TTexture::Get(str("ui/thoughtballoon")));
  // The text box is measured from the bubble's own size, so the background must be set first.
  mBubble->CreateHint(TUnit(12), TUnit(-12), mBubble->GetSpriteWidth() - TUnit(32), mBubble->GetSpriteHeight(), 5,
                      "fonts/vagrounded.mvec", TUnit(26), CV52::TColor(0, 0, 0, 1));
  // The bubble hangs on the level's root and not on the table. Its position is therefore in root
  // coordinates with the device padding added, and LeaveLevel has to remove it separately.
  if (mLevel && mLevel->mRootSprite) mLevel->mRootSprite->AddChild(mBubble);
  mBubble->SetSpritePos(static_cast<float>(TUnit(234) + CV52::THandheldPlatform::GetDevicePaddingX()),
                        static_cast<float>(TUnit(0) + CV52::THandheldPlatform::GetDevicePaddingY()), -1);
  HideBubble();

  mElapsed = 0;
  mBridezillaSound = CV40::TSound_Get(str("audio/sfx/bridezilla.caf"), true, 0);
  mSadSound = CV40::TSound_Get(str("audio/sfx/bride_groom_sad.caf"), true, 0);
  mKissSound = CV40::TSound_Get(str("audio/sfx/kissing.caf"), true, 0);
  SetType(kObjectType);
  mCheckmark->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2),
                           static_cast<float>(TUnit(12) + GetSpriteHeight() / 2), -1);
  SetCommentList();
}

void TScoreTable::LoadAsGuestTable(const str& image, int, int x, int y, const str& chairImage) {
  // A table that already has this type is taken as loaded: it gets a new picture only, and its
  // goal, bubble and sounds stay as they are.
  if (mObjectType == kObjectType)
    SetTableGraphic(image);
  else
    LoadTable(image);
  SetSpritePos(static_cast<float>(x), static_cast<float>(y), -1);
  mNumSeats = 4;
  // With one pixel to a unit, a picture 424 wide gives (424 - 24) / 4 - 2 = 98.
  mSeatSpacing = (GetSpriteWidth() - TUnit(24)) / 4 - TUnit(2);
  for (bool& taken : mSeatTaken) taken = false;

  mCoupleChair->SetTexture(CV52::TTexture::Get(image + str("_chair")));
  mCoupleChair->mAnchor = 7;
  mCoupleChair->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2), 0.0f, -1);
  AddChild(mCoupleChair);

  for (int seat = 0; seat < 4; ++seat) {
    std::shared_ptr<TWeddingChair> chair = TWeddingChair::Create(-1);
    chair->LoadObj(this, seat, chairImage);
    mChairs.push_back(chair);
    // The couple's chairs stay out of the sprite tree: the couple chair
    // picture stands for them.
    if (seat != 0 && seat != 3) continue;
    AddChild(chair);
    chair->mAnchor = 2;
    // Seat 0 starts 24 units from the left edge. Seat 3 ends 24 units from the right, so its own
    // width comes off too: a table 400 wide with chairs 60 wide gives 24 and 316 at one pixel to a
    // unit.
    const int cx = seat == 0 ? TUnit(24) : GetSpriteWidth() - TUnit(24) - chair->GetSpriteWidth();
    chair->SetSpritePos(static_cast<float>(cx), static_cast<float>(TUnit(4)), -1);
    chair->ResetCheckmark(this, static_cast<float>(cx) + static_cast<float>(chair->GetSpriteWidth()) * 0.5f,
                          static_cast<float>(chair->GetSpriteHeight()) * 0.5f);
  }
  mCheckmark->mAnchor = 8;
  // Replaces the position LoadTable gave the check mark, so this has to come after it.
  mCheckmark->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2),
                           static_cast<float>(GetSpriteHeight() / 2 - TUnit(20)), -1);
}

// The table must be placed and its picture set before this call, as both enter the couple's
// positions. SetBride and SetGroom attach the couple to the table, so they must come earlier as
// well.
void TScoreTable::SettingCoupleAsGuests() {
  const CV52::TPoint pos = GetSpritePos();
  const int w = GetSpriteWidth();
  // From here the four stored positions are in root coordinates, and the mad bride's shake is
  // worked out from them. At one pixel to a unit, a table 400 wide at x 300 puts the bride at 468
  // and the groom at 532.
  mBrideX = pos.x + w / 2 - TUnit(32);
  mBrideY = pos.y + TUnit(-38);
  mGroomX = pos.x + w / 2 + TUnit(32);
  mGroomY = pos.y + TUnit(-40);
  const struct {
    TWeddingGuest* guest;
    int seat;
    int x, y;
  } couple[] = {{mBride.get(), 1, mBrideX, mBrideY}, {mGroom.get(), 2, mGroomX, mGroomY}};
  for (const auto& c : couple) {
    const std::shared_ptr<TWeddingGuest> guest = c.seat == 1 ? mBride : mGroom;
    TakeOut(guest);
    if (mLevel && mLevel->mRootSprite) {
      mLevel->mRootSprite->AddChild(guest);
      mLevel->mDepthSprites.push_back(guest.get());
    }
    guest->SetSpritePos(static_cast<float>(c.x), static_cast<float>(c.y), -1);
    guest->mLevel = mLevel;
    guest->SetCurrentTable(this, c.seat);
    guest->mMatchType = mTableId + 100;
    guest->mMatchIcon = mIconName;
  }
}

void TScoreTable::LoadCoupleData(CV52::TLuaTable* couple, const TLevelFileReader* reader) {
  if (!couple) return;
  // Integers as the level file's others are read (truncated toward zero,
  // within int32 at least).
  const auto number = [&](const char* key, int32_t fallback) {
    const double value = couple->GetNumber(key, fallback);
    return reader ? reader->Integer(value, fallback, str("gameObject.coupleData.") + key)
                  : TLevelFileReader::Truncate(value, fallback);
  };
  // A chance is read only when its switch is exactly 1; otherwise the chance already held stays in
  // force.
  if (number("requestWine", 0) == 1) mDrinkChance = number("percentRequestDrink", mDrinkChance);
  if (number("requestMusic", 0) == 1) mMusicChance = number("percentRequestMusic", mMusicChance);
  mRequestTolerance = number("requestTolerance", mRequestTolerance);
  // This table's first countdown was copied in the constructor and is not changed here; the new
  // wait applies from the next time the timer is restarted.
  TIME_TO_NEXT_REQUEST() = number("timeToNextRequest", TIME_TO_NEXT_REQUEST());
  for (TWeddingGuest* guest : {mBride.get(), mGroom.get()}) {
    guest->mPatience = mRequestTolerance;
    guest->mMaxPatience = mRequestTolerance;
  }
}

// --- The couple's characters -------------------------------------------------------

void TScoreTable::GetCharacterAssetPath(str* out, int n, int k, const str& name, const str& ext) {
  // For example, n 7, k 2, name "bride" and ".xml" give
  // "characters/couples/bride07/bride07_2.xml", while n 12 gives "bride12".
  const str number = n <= 9 ? str::getFormatted(str("0%d"), n) : str::getFormatted(str("%d"), n);
  *out = str("characters/couples/") + name + number + str("/") + name + number + str::getFormatted(str("_%d"), k) +
         ext;
}

void TScoreTable::SetBride(int n) {
  mBride->ClearStates();
  // States are played by the order in which they were added, so files _1 to _4 must line up with
  // EState 0 to 3: normal, happy, mad, kiss. Clearing first keeps a second call from adding behind
  // the old states.
  for (int k = 1; k <= 4; ++k) {
    str path;
    GetCharacterAssetPath(&path, n, k, str("bride"), str(".xml"));
    mBride->AddState(path);
  }
  // Added fifth, which makes it state 4, kStateBridezilla.
  mBride->AddState(str("characters/couples/bridezilla/bridezilla.xml"));
  AddChild(mBride);
  mBride->mFrameTime = 100;
  mBride->PlayState(kStateHappy, 1);
  mBride->SetSpritePos(static_cast<float>(mBrideX), static_cast<float>(mBrideY), -1);
  mBrideNumber = n;
  mBride->SetLayer(1);
}

void TScoreTable::SetGroom(int n) {
  mGroom->ClearStates();
  // The groom gets no fifth state, so kStateBridezilla must not be played on him; UpdateCouple
  // gives him the mad state instead.
  for (int k = 1; k <= 4; ++k) {
    str path;
    GetCharacterAssetPath(&path, n, k, str("groom"), str(".xml"));
    mGroom->AddState(path);
  }
  AddChild(mGroom);
  mGroom->mFrameTime = 100;
  mGroom->PlayState(kStateHappy, 1);
  mGroom->SetSpritePos(static_cast<float>(mGroomX), static_cast<float>(mGroomY), -1);
  mGroomNumber = n;
  mGroom->SetLayer(1);
}

bool TScoreTable::IsOneOfCouples(const TWeddingStateAnim* sprite) const {
  return sprite && (sprite == mBride.get() || sprite == mGroom.get());
}

TWeddingGuest* TScoreTable::GetGuest(int seat) const {
  if (mBride->GetSeatIndex() == seat) return mBride.get();
  if (mGroom->GetSeatIndex() == seat) return mGroom.get();
  return nullptr;
}

// --- Score and happiness -----------------------------------------------------------

void TScoreTable::AddScore(int32_t points) {
  // Added in 64 bits because int32 could overflow: 2147483000 + 1000 is held at 2147483647. The
  // low end needs no check here, as the score is never negative before the addition and SetScore
  // lifts a negative sum to 0.
  const int64_t sum = static_cast<int64_t>(mScore) + points;
  const int64_t top = std::numeric_limits<int32_t>::max();
  SetScore(static_cast<int32_t>(sum > top ? top : sum));
  // The whole loss counts even when the score stops at 0: losing 50 with 20 left takes 20 from the
  // score but 50 from the pending happiness. Gains do not pass through here.
  if (points < 0) BoostHappiness(points);
}

void TScoreTable::BoostHappiness(int points) {
  if (mBridePanic) return;
  float amount = static_cast<float>(points);
  // A gain is dropped whole once the pending amount already fills the gap to the maximum. With
  // maximum 100, happiness 80 and 20 pending, 10 more adds nothing; with 15 pending it is taken in
  // full, and UpdateHappiness later cuts off the excess 5.
  if (amount > 0.0f && mPendingHappiness >= mMaxHappiness - mHappiness) amount = 0.0f;
  // The maximum must not be negative, since std::clamp needs its lower bound to be no higher than
  // its upper one.
  mPendingHappiness = std::clamp(mPendingHappiness + amount, -mMaxHappiness, mMaxHappiness);
}

void TScoreTable::SetMaxHappiness(int value) {
  mMaxHappiness = static_cast<float>(value);
  mHappiness = mMaxHappiness;
}

// --- The couple's tick -------------------------------------------------------------

void TScoreTable::UpdateHappiness(int dt) {
  mStepAccumulator += static_cast<float>(dt) / 1000.0f;
  if (mStepAccumulator <= kStepTime) return;
  // One step at most is taken per call and the rest of the time is carried over: a dt of 2000
  // leaves 1.25 seconds for later calls.
  mStepAccumulator -= kStepTime;
  // A pending -60 is applied as -25, -25 and -10 over three steps.
  const float step = std::clamp(mPendingHappiness, -kStepSize, kStepSize);
  mPendingHappiness -= step;
  // Only the top is bounded. Happiness may fall below 0, which UpdateMoodLevel treats like 0.
  mHappiness = std::min(mHappiness + step, mMaxHappiness);
}

void TScoreTable::UpdateMoodLevel(unsigned dt) {
  UpdateHappiness(static_cast<int>(dt));
  // Saved before the new mood is chosen, because UpdateCouple compares the two to see a change. A
  // second call in the same tick would hide that change.
  mPrevMood = mMood;
  // Fractions are dropped, so a happiness of 0.5 already counts as 0.
  const int happiness = static_cast<int>(mHappiness);
  const int top = static_cast<int>(mMaxHappiness);
  // A largest happiness of 0 leaves no happiness to have: bridezilla.
  const float x = top == 0 ? 0.0f : static_cast<float>(happiness) / static_cast<float>(top);
  // With a maximum of 100, 67 and up is happy, 34 to 66 normal, 1 to 33 mad, and 0 or less
  // bridezilla.
  if (x > 0.6666f)
    mMood = kMoodHappy;
  else if (x > 0.3333f)
    mMood = kMoodNormal;
  else if (x > 0.0f)
    mMood = kMoodMad;
  else
    mMood = kMoodBridezilla;
  mTimeInMood = mMood == mPrevMood ? mTimeInMood + dt : 0;
}

void TScoreTable::UpdateCouple(unsigned dt) {
  if (mBridePanic) return;
  mElapsed += static_cast<int32_t>(dt);
  UpdateMoodLevel(dt);
  const bool guestSeats = HasChairsForGuests();
  // While the tutorial pauses requests, a running one neither loses patience nor is cancelled by a
  // worse mood.
  if (guestSeats && !(mLevel && mLevel->mTutorial.IsCoupleRequestPaused())) {
    if (mMood == kMoodHappy)
      UpdateCoupleRequests(dt);
    else if (mRequester)
      CancelRequest();
  }

  // An unchanged mood gets only its upkeep and returns; the switch further down runs once per
  // change.
  if (mMood == mPrevMood) {
    if (mTimeInMood > static_cast<uint32_t>(kBubbleHideTime)) HideBubble();
    if (mMood == kMoodMad) {
      if (mMaxHappiness != 0.0f && mHappiness / mMaxHappiness < 0.17f) {
        // Offsets are taken from the stored position each time, so the shake never drifts. With
        // one pixel to a unit they run from -2 to 1. The check on span avoids a modulo by zero
        // when 4 units scale down to nothing.
        const int span = TUnit(4);
        const int dx = span > 0 ? static_cast<int>(GameplayRand() % static_cast<uint32_t>(span)) - TUnit(2) : 0;
        const int dy = span > 0 ? static_cast<int>(GameplayRand() % static_cast<uint32_t>(span)) - TUnit(2) : 0;
        mBride->SetSpritePos(static_cast<float>(mBrideX + dx), static_cast<float>(mBrideY + dy), -1);
      }
    } else if (mMood == kMoodHappy) {
      if (mKissTimer > 0) mKissTimer -= static_cast<int32_t>(dt);
      // Kiss sets the mood clock to 0 and the kiss timer to 1000. When the timer runs out both go
      // back to happy and the clock restarts, so steady happiness brings a kiss about every 11
      // seconds.
      if (mTimeInMood <= static_cast<uint32_t>(kKissTime)) {
        if (mBride->GetCurState() == kStateKiss && mKissTimer < 1) {
          PlayBoth(kStateHappy, kStateHappy);
          mTimeInMood = 0;
        }
      } else {
        Kiss();
      }
    }
    return;
  }

  // Made visible here and not in ShowBubble, which just passes the text on, so that the
  // guest-table layout does not open the bubble.
  if (!guestSeats) mBubble->SetVisible(true);
  mKissTimer = 0;
  // The mood starts as kMoodNone, so the first tick also arrives here and plays the opening mood.
  switch (mMood) {
    case kMoodNormal:
      PlayBoth(kStateNormal, kStateNormal);
      ShowBubble(mPrevMood == kMoodHappy ? GetRandomNormalString() : GetRandomMadToNormalString());
      break;
    case kMoodHappy:
      PlayBoth(kStateHappy, kStateHappy);
      ShowBubble(GetRandomHappyString());
      mKissCount = 0;
      break;
    case kMoodMad:
      // The flag limits the steam to the first mad spell; FixBride clears it.
      if (!mSteamShown && !guestSeats) {
        mSteamShown = true;
        StartEffect("fx/fx_steam.lua");
      }
      PlayBoth(kStateMad, kStateMad);
      PlaySound(mSadSound);
      ShowBubble(GetRandomMadString());
      break;
    case kMoodBridezilla:
      // From now on UpdateCouple returns at once and BoostHappiness ignores points, until FixBride
      // clears the flag.
      mBridePanic = true;
      RegisterBridezillaEvent(guestSeats);
      PlayBoth(kStateBridezilla, kStateMad);
      PlaySound(mBridezillaSound);
      HideBubble();
      break;
    default:
      break;
  }
}

void TScoreTable::UpdateCoupleRequests(unsigned dt) {
  if (mRequester) {
    TWeddingGuest& guest = *mRequester;
    // A request lasts while its guest is waiting with patience left. Any other action, or patience
    // used up on an earlier tick, ends it in the branch below.
    if (guest.GetCurrentAction() == TWeddingGuest::kActionWaiting && guest.mPatience > 0) {
      const int band = guest.GetToleranceLevel();
      guest.mPatience -= static_cast<int32_t>(dt);
      // The icon is replaced only when patience crosses into another tolerance band, not on every
      // tick.
      if (guest.GetToleranceLevel() != band) {
        guest.RemoveIcon();
        if (mLevel) mLevel->ShowParticle(guest.GetCurrentNeed(), &guest);
      }
    } else {
      CancelRequest();
    }
    return;
  }
  if (mNextRequestTimer >= 1) {
    mNextRequestTimer -= static_cast<int32_t>(dt);
    return;
  }
  // Fires below the chance, as the guests' requests do: a chance of 0
  // never fires.
  const int roll = static_cast<int>(GameplayRand() % 101);
  // One roll from 0 to 100 serves both tests, so music gets only what lies between the two
  // chances. Drink 30 and music 50 give drink on 0 to 29 and music on 30 to 49; a music chance no
  // higher than the drink chance never fires. Even rolls pick the bride, odd ones the groom.
  if (roll < mDrinkChance)
    StartRequest(roll % 2, TWeddingGuest::kNeedDrink);
  else if (roll < mMusicChance)
    StartRequest(roll % 2, TWeddingGuest::kNeedMusic);
  else
    mNextRequestTimer = TIME_TO_NEXT_REQUEST();
}

void TScoreTable::StartRequest(int who, int need) {
  if (who != 0 && who != 1) return;
  if (need != TWeddingGuest::kNeedMusic && need != TWeddingGuest::kNeedDrink) return;
  mRequester = who == 0 ? mBride : mGroom;
  // Patience is refilled first, because UpdateCoupleRequests cancels a requester who has none
  // left.
  mRequester->mPatience = mRequestTolerance;
  mRequester->SetCurrentNeed(need);
  if (mRequester->mPlate) mRequester->mPlate->SetVisible(true);
  if (mLevel) mLevel->AddItem(mRequester.get(), need, true);
}

void TScoreTable::CancelRequest() {
  // Returning here also leaves the timer alone, so a call without a request does not restart a
  // wait that is under way.
  if (!mRequester) return;
  mRequester->ResetTolerance();
  mRequester->SetCurrentNeed(TWeddingGuest::kNeedNone);
  mRequester->RemoveIcon();
  // Released only after the calls above, which still go through it.
  mRequester.reset();
  // The wait runs from the end of a request, as the timer is not counted down while someone is
  // asking.
  mNextRequestTimer = TIME_TO_NEXT_REQUEST();
}

int TScoreTable::GetNeedOfCouple() const {
  const auto asks = [](const TWeddingGuest& g) {
    return g.GetCurrentNeed() == TWeddingGuest::kNeedMusic || g.GetCurrentNeed() == TWeddingGuest::kNeedDrink;
  };
  if (asks(*mBride)) return mBride->GetCurrentNeed();
  if (asks(*mGroom)) return mGroom->GetCurrentNeed();
  return TWeddingGuest::kNeedNone;
}

void TScoreTable::RegisterBridezillaEvent(bool guestSeats) {
  if (!guestSeats) StartEffect("fx/fx_bridezilla.lua");
  if (!mLevel) return;
  if (guestSeats) {
    // A guest table is placed by its caller, so the event's points follow it; the couple's own
    // table uses fixed points plus the device padding.
    const CV52::TPoint pos = GetSpritePos();
    const int tx = pos.x;
    const int ty = pos.y;
    mLevel->mBriselEvents.AddBriselEvent(kBridezillaEvent, CV52::TPoint(tx, TUnit(0)),
                                         CV52::TPoint(tx + TUnit(50), ty - TUnit(18)),
                                         CV52::TPoint(tx, ty + TUnit(100)));
  } else {
    const int x = TUnit(620) + CV52::THandheldPlatform::GetDevicePaddingX();
    mLevel->mBriselEvents.AddBriselEvent(kBridezillaEvent, CV52::TPoint(x, TUnit(0)),
                                         CV52::TPoint(x - TUnit(100), TUnit(80)), CV52::TPoint(x, TUnit(100)));
  }
}

void TScoreTable::FixBride() {
  if (mLevel) mLevel->mBriselEvents.RemoveBriselEvent(kBridezillaEvent);
  // Must be cleared before the UpdateCouple call below, which would otherwise return at once.
  mBridePanic = false;
  mSteamShown = false;
  mHappiness = static_cast<float>(static_cast<int>(mMaxHappiness));
  // Losses still waiting are discarded, or they would pull the restored happiness down again.
  mPendingHappiness = 0.0f;
  mTimeInMood = 0;
  // A tick of 0 ms works out the mood straight away, so the change from bridezilla to happy is
  // played now and not on the next frame.
  UpdateCouple(0);
}

void TScoreTable::Kiss() {
  mTimeInMood = 0;
  mKissTimer = 1000;
  PlayBoth(kStateKiss, kStateKiss);
  PlaySound(mKissSound);
  const bool guestSeats = HasChairsForGuests();
  // Every third kiss of a happy spell brings a comment; the bubble is made visible again because
  // the tick may have hidden it since.
  if (++mKissCount == 3) {
    mKissCount = 0;
    if (!guestSeats) {
      mBubble->SetVisible(true);
      ShowBubble(GetRandomHappyString());
    }
  }
  if (!guestSeats) StartEffect("fx/fx_kiss.lua");
}

void TScoreTable::PanicCouple(int comment) {
  if (HasChairsForGuests()) return;
  // mComments is filled by SetCommentList during LoadTable, so the table has to be loaded for the
  // text to exist.
  const int index = comment >= 0 && comment < kCommentCount ? comment : 0;
  mBubble->SetVisible(true);
  ShowBubble(mComments[index]);
}

void TScoreTable::SendToDance(const std::shared_ptr<CV52::TSprite>& floor) {
  // Ends any running request first, so that its need and icon do not go along to the dance floor.
  CancelRequest();
  for (const std::shared_ptr<TWeddingGuest>& guest : {mBride, mGroom}) {
    TakeOut(guest);
    // The couple move to the floor hidden, since the single mDancers animation stands for both.
    // Without a floor they stay detached and the dancers are not attached by this call.
    guest->SetVisible(false);
    if (floor) floor->AddChild(guest);
  }
  mDancers->ClearStates();
  mDancers->AddState(str("characters/couples/couple_dance/couple_dance.xml"));
  mDancers->mFrameTime = 100;
  mDancers->PlayStateInfinite(0);
  if (floor) floor->AddChild(mDancers);
  mDancers->SetSpritePos(static_cast<float>(TUnit(700)), static_cast<float>(TUnit(646)), -1);
  HideBubble();
}

void TScoreTable::HideDancers() { mDancers->SetVisible(false); }

// --- Comments ----------------------------------------------------------------------

void TScoreTable::SetCommentList() {
  // The keys run from "couple0" to "couple22".
  for (int i = 0; i < kCommentCount; ++i) mComments[i] = LookUp(str::getFormatted(str("couple%d"), i));
}

str TScoreTable::GetRandomString(const char* format, int count) {
  const int n = Utilities::GetRandomRange(1, count);
  // The formats pad to two digits, so a draw of 7 with "bgHappy%.2d" looks up "bgHappy07".
  return LookUp(str::getFormatted(str(format), n));
}

str TScoreTable::GetRandomHappyString() { return GetRandomString("bgHappy%.2d", 30); }
str TScoreTable::GetRandomNormalString() { return GetRandomString("bgNeutral%.2d", 20); }
// Shares the happy texts, but passes a count of 5 instead of 30.
str TScoreTable::GetRandomMadToNormalString() { return GetRandomString("bgHappy%.2d", 5); }
str TScoreTable::GetRandomMadString() { return GetRandomString("bgMad%.2d", 20); }

// --- Helpers -----------------------------------------------------------------------

void TScoreTable::ShowBubble(const str& text) { mBubble->SetHint(text); }

void TScoreTable::HideBubble() { mBubble->SetVisible(false); }

// Effects start at the table's own position, and none start once LeaveLevel has dropped the level.
void TScoreTable::StartEffect(const char* script) {
  if (!mLevel) return;
  SSpecialEffectScriptParams params;
  params.mPos = mPos;
  mLevel->GetEffects().AddSpecialEffectScript(str(script), &params);
}

void TScoreTable::PlayBoth(int brideState, int groomState) {
  mBride->PlayState(brideState, 1);
  mGroom->PlayState(groomState, 1);
}

void TScoreTable::PlaySound(const std::shared_ptr<CV52::TSound>& sound) {
  // The sounds are null until LoadTable fetches them, and a null one is passed over.
  if (sound) sound->Play(false, 0);
}
