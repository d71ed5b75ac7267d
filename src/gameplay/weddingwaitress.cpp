/*
 * Walks a character between queued guests and sprites, and picks the animation and the places of
 * the carried items to match. AddDest queues a destination, MoveToNextDest turns the front one
 * into a target point, CalcDest asks the pathfinder for a route and UpdatePos follows it frame by
 * frame. UpdatePos returns true once she stands at the current destination, and goes on doing so
 * until that destination is cleared or replaced. mType splits the behaviour: the planner turns
 * busy on arrival and later walks home, the server stays where she is. SetType must run before
 * animations are played, since it fills the map that PlayLogical reads.
 */
#include "gameplay/weddingwaitress.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/sound/sound.h"
#include "core/texture/texture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/movingparticle.h"
#include "gameplay/points.h"
#include "gameplay/requestitem.h"
#include "gameplay/unit.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingobject.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingtable.h"
#include "mobile/utilities/uiutilities.h"

using namespace CV52;

// Ordered in threes by items carried (none, one, two), so PlayLogical can add the item count to an
// animation's base: 3 for left plus one item gives entry 4, pemma_1trayleft.
const char* const TWeddingWaitress::kServerStates[15] = {
    "characters/pemma/pemma_idle.xml",         "characters/pemma/pemma_1trayidle.xml",
    "characters/pemma/pemma_2trayidle.xml",    "characters/pemma/pemma_left.xml",
    "characters/pemma/pemma_1trayleft.xml",    "characters/pemma/pemma_2trayleft.xml",
    "characters/pemma/pemma_forward.xml",      "characters/pemma/pemma_1trayforward.xml",
    "characters/pemma/pemma_2trayforward.xml", "characters/pemma/pemma_back.xml",
    "characters/pemma/pemma_1trayback.xml",    "characters/pemma/pemma_2trayback.xml",
    "characters/pemma/pemma_right.xml",        "characters/pemma/pemma_1trayright.xml",
    "characters/pemma/pemma_2trayright.xml"};

namespace {

// Object type ids the targets and click counts tell apart.
enum : int32_t {
  kGuestTable = 1301,
  kDjTable = 1302,
  kHeadTable = 1303,
  kFoodCounter = 1304,
  kHeroineTable = 1307,
  kWrappingStation = 1308,
  kFavourLetter = 1309,
  kChair = 1310,
  kDishBin = 1311,
  kWineTable = 1312,
  kGiftTable = 1313,
};

// A box whose left or top has this value, or whose right or bottom has its negative, counts as not
// filled in; MoveToNextDest then uses the sprite's position.
constexpr int32_t kUnset = 10000000;

// The geometry of a destination sprite, which is a still or an animated
// game sprite.
struct SGeometry {
  static TRect SpriteRect(TSprite* s, int depth) {
    TRect r;
    if (auto* still = dynamic_cast<TWeddingSprite*>(s))
      still->GetSpriteRect(&r, depth);
    else if (auto* anim = dynamic_cast<TWeddingAnimSprite*>(s))
      anim->GetSpriteRect(&r, depth);
    else
      r = TWeddingSprite::ScaledRect(*s, depth);
    return r;
  }
  static TRect AbsoluteRect(TSprite* s, int depth) {
    TRect r;
    if (auto* still = dynamic_cast<TWeddingSprite*>(s)) {
      still->GetAbsoluteRect(&r, depth);
    } else if (auto* anim = dynamic_cast<TWeddingAnimSprite*>(s)) {
      anim->GetAbsoluteRect(&r, depth);
    } else {
      r = TWeddingSprite::ScaledRect(*s, depth);
      TWeddingSprite::MoveByParent(*s, &r);
    }
    return r;
  }
  static int Width(TSprite* s) {
    if (auto* still = dynamic_cast<TWeddingSprite*>(s)) return still->GetSpriteWidth();
    if (auto* anim = dynamic_cast<TWeddingAnimSprite*>(s)) return anim->GetSpriteWidth();
    const TRect r = SpriteRect(s, 0);
    return r.right - r.left;
  }
  static int Height(TSprite* s) {
    if (auto* still = dynamic_cast<TWeddingSprite*>(s)) return still->GetSpriteHeight();
    if (auto* anim = dynamic_cast<TWeddingAnimSprite*>(s)) return anim->GetSpriteHeight();
    const TRect r = SpriteRect(s, 0);
    return r.bottom - r.top;
  }
  static TPoint Position(TSprite* s) {
    if (auto* still = dynamic_cast<TWeddingSprite*>(s)) return still->GetSpritePos();
    if (auto* anim = dynamic_cast<TWeddingAnimSprite*>(s))
      return TPoint(static_cast<int32_t>(anim->mPos.x), static_cast<int32_t>(anim->mPos.y));
    return TPoint(static_cast<int32_t>(s->mDrawSpec.mMatrix.m[2][0]), static_cast<int32_t>(s->mDrawSpec.mMatrix.m[2][1]));
  }
};

// The object's type id; -1 for a sprite that is no game object.
int32_t TypeOf(TSprite* s) {
  auto* object = dynamic_cast<TWeddingObject*>(s);
  return object ? object->mObjectType : -1;
}

// The carried items' offsets (design units) per facing: left, towards,
// away, right, none.
struct SOffset {
  int x, y;
};
constexpr SOffset kBothLeft[5] = {{48, -98}, {46, -98}, {-40, -90}, {-34, -100}, {48, -100}};
constexpr SOffset kBothRight[5] = {{-30, -98}, {-34, -98}, {44, -88}, {50, -100}, {-36, -100}};
constexpr SOffset kServerRightOnly[5] = {{-40, -98}, {-34, -98}, {44, -88}, {50, -100}, {-36, -100}};
constexpr SOffset kPlannerRightOnly[5] = {{44, -112}, {-34, -98}, {44, -88}, {-34, -116}, {-40, -104}};
constexpr SOffset kLeftOnly[5] = {{26, -78}, {30, -78}, {-30, -76}, {32, -82}, {26, -78}};

void PlaceItem(TRequestItem& item, const SOffset& offset) {
  item.SetSpritePos(static_cast<float>(TUnit(offset.x)), static_cast<float>(TUnit(offset.y)), -1);
}

int AmbientDelay() { return Utilities::GetRandomRange(TWeddingWaitress::kAmbientMinMs, TWeddingWaitress::kAmbientMaxMs); }

}  // namespace

TWeddingWaitress::TWeddingWaitress(int layer)
    : TWeddingStateAnim(layer), mSelected(TWeddingSprite::Create(0)), mSpeed(static_cast<float>(TUnit(100))) {
  AddChild(mSelected);
}

TWeddingWaitress::~TWeddingWaitress() {
  // The parent holds the icon too, so releasing mIcon alone would leave it in the scene.
  if (mIcon && mIcon->mParent) mIcon->mParent->RemoveChild(mIcon);
}

std::shared_ptr<TWeddingWaitress> TWeddingWaitress::Create(int layer) {
  return std::make_shared<TWeddingWaitress>(layer);
}

void TWeddingWaitress::Draw(const TDrawSpec& parent, int depth) { CV40::TAnimatedSprite40::DrawDevice(parent, depth); }

int TWeddingWaitress::OnClicked(const TPoint&) {
  if (mLevel) mLevel->OnSpriteAction(this, kTappedAction);
  return 1;
}

// A raw state number does nothing here: animations go through the WAITRESS_ANIMATIONS overloads,
// which account for the carried items.
void TWeddingWaitress::PlayStateInfinite(int) {}

void TWeddingWaitress::PlayState(int, int) {}

void TWeddingWaitress::PlayStateInfinite(WAITRESS_ANIMATIONS animation) { PlayLogical(animation, 1, true); }

void TWeddingWaitress::PlayState(WAITRESS_ANIMATIONS animation, int times) { PlayLogical(animation, times, false); }

int32_t TWeddingWaitress::MapAnimation(int32_t animation) const {
  const auto found = mAnimMap.find(animation);
  return found == mAnimMap.end() ? -1 : found->second;
}

// Turns a logical animation into a state: the mapped base plus the item count, except that an
// endless idle uses the bare base. A state already running is not restarted unless it is done.
// mCurAnim changes even when no state was started, so it tells what was asked for, not what is
// shown.
void TWeddingWaitress::PlayLogical(WAITRESS_ANIMATIONS animation, int times, bool endless) {
  const int32_t mapped = MapAnimation(animation);
  const int32_t carried = (endless && animation == kWaitressIdle) ? 0 : GetItemCount();
  const int32_t state = mapped < 0 ? -1 : mapped + carried;
  // Without a state of hers for the value the current one plays on.
  if (state >= 0 && state < static_cast<int32_t>(mStates.size()) && (state != mCurState || IsDone())) {
    if (endless)
      TWeddingStateAnim::PlayStateInfinite(state);
    else
      TWeddingStateAnim::PlayState(state, times);
  }
  mCurAnim = animation;
  SwapItems();
  UpdateItemOffsets();
}

void TWeddingWaitress::Load(int colour) {
  mColour = colour;
  if (colour != kServerColour) return;
  for (const char* state : kServerStates) AddState(str(state));
}

void TWeddingWaitress::SetType(int type) {
  mType = type;
  mAnimMap.clear();
  if (type == kPlanner) {
    // The first five entries step by two states, so animation 3 maps to 2 and one carried item
    // makes it 3; from 15 on they step by one.
    mAnimMap = {{0, 0}, {3, 2}, {6, 4}, {9, 6}, {12, 8}, {15, 10}, {16, 11}, {17, 12}, {18, 13}, {19, 14}};
    mFixingSound = CV40::TSound_Get(str(kFixingSound), true, 0);
  } else {
    for (int32_t v : {0, 3, 6, 9, 12, 15, 16, 17}) mAnimMap[v] = v;
  }
}

void TWeddingWaitress::SetStartPoint(const TPoint& p) {
  mStartPoint = p;
  mTarget = p;
  // UpdatePos advances mPrecisePos and derives the sprite position from it, so setting only the
  // sprite would let her jump back on the next step.
  mPrecisePos = TVec2(static_cast<float>(p.x), static_cast<float>(p.y));
  SetSpritePos(static_cast<float>(p.x), static_cast<float>(p.y), -1);
}

TPoint TWeddingWaitress::GetPosition() const {
  return TPoint(static_cast<int32_t>(mPos.x), static_cast<int32_t>(mPos.y));
}

void TWeddingWaitress::SetObsRect(const std::vector<TRect>& rects) {
  mObstacles = rects;
  // CalcDest reads mObstacles as well, so the list and the grid must change together.
  mPathfinding.CalculateGrid(TRect(0, 0, TUnit(960) + TUnit(100), TUnit(640) + TUnit(100)), mObstacles,
                             kPathCellSize);
}

void TWeddingWaitress::LoadSelected(const str& texture) {
  mSelected->SetVisible(false);
  mSelected->SetTexture(TTexture::Get(texture));
  mSelected->mAnchor = 7;
  mSelected->SetSpritePos(static_cast<float>(GetSpriteWidth() / 2), 0.0f, -1);
}

bool TWeddingWaitress::IsPausedByTutorial() const {
  return mLevel && mLevel->mTutorial.IsWaitressPaused();
}

void TWeddingWaitress::PlayTapSound() {
  if (mLevel) mLevel->PlayGameClickSound();
}

// Refuses a guest who is already last in line, or who is the current destination with nothing
// queued behind; A, B, A is accepted. The queue stores plain pointers, so a guest must outlive the
// entry. With mMaxQueue at 5, four destinations can wait besides the current one.
bool TWeddingWaitress::AddDest(TWeddingGuest* guest) {
  if (!guest) return false;
  if (mType == kServer && IsPausedByTutorial()) return false;
  if (!mQueue.empty() && mQueue.back().mGuest == guest) return false;
  if (mHasCurDest && mCurDest.mGuest == guest && mQueue.empty()) return false;
  mNeverQueued = false;
  if (static_cast<int32_t>(mQueue.size()) >= mMaxQueue - 1) return false;
  mQueue.push_back(SDestination{nullptr, guest});
  guest->SetClick(guest->GetClick() + 1);
  PlayTapSound();
  if (!mHasCurDest) MoveToNextDest();
  return true;
}

bool TWeddingWaitress::AddDest(TSprite* sprite) {
  if (!sprite) return false;
  if (mType == kServer && IsPausedByTutorial()) return false;
  const int32_t type = TypeOf(sprite);
  if (!mQueue.empty() && mQueue.back().mSprite == sprite && type != kWineTable) return false;
  // These types may be queued again while they are the current destination. A second tap on the
  // food counter is accepted, and a third is refused because the counter is then last in the
  // queue; the wine table is exempt from that check too and repeats until the queue is full.
  const bool revisitable = type == 1 || type == 2 || type == 3 || type == kFoodCounter || type == kWineTable;
  if (mHasCurDest && mCurDest.mSprite == sprite && mQueue.empty() && !revisitable) return false;
  mNeverQueued = false;
  if (static_cast<int32_t>(mQueue.size()) >= mMaxQueue - 1) return false;
  mQueue.push_back(SDestination{sprite, nullptr});
  PlayTapSound();
  const bool countsOnObject = (type >= 1000 && type <= 1007) || type == kGuestTable || type == kDjTable ||
                              type == kHeadTable || type == kHeroineTable || type == kFavourLetter ||
                              type == kChair || type == kDishBin || type == kWineTable || type == kGiftTable;
  if (countsOnObject) {
    if (auto* object = dynamic_cast<TWeddingObject*>(sprite)) object->SetClick(object->mClickCount + 1);
  } else if (type != kWrappingStation) {
    if (auto* item = dynamic_cast<TRequestItem*>(sprite)) item->AddClick();
  }
  if (!mHasCurDest && (mType == kPlanner || !mBusy)) MoveToNextDest();
  return true;
}

void TWeddingWaitress::ClearCurrentDest() {
  mHasCurDest = false;
  mCurDest = SDestination{};
}

// Home is not a destination: with mHasCurDest false, UpdatePos does not report the arrival there.
void TWeddingWaitress::GoHome() {
  mTarget = mStartPoint;
  ClearCurrentDest();
  CalcDest();
}

// With an empty queue this finishes the current destination: the planner heads home, unless busy
// with empty hands, and the server stands idle. Otherwise the front entry leaves the queue and
// becomes the target.
void TWeddingWaitress::MoveToNextDest() {
  if (mQueue.empty()) {
    if (!mHasCurDest) return;
    if (GetItemCount() > 0) {
      if (mType == kPlanner) {
        GoHome();
        // UpdatePos walks only while mBusy is false, so it must drop for the way home.
        mBusy = false;
        PlayState(kWaitressIdle, 1);
      } else {
        mFacing = kFacingNone;
        PlayState(kWaitressIdle, 1);
        ClearCurrentDest();
      }
    } else if (mBusy) {
      // Only the destination is dropped; a planner is sent home by UpdatePos when her fixing
      // animation ends.
      ClearCurrentDest();
    } else if (mType == kPlanner) {
      GoHome();
    } else {
      mFacing = kFacingNone;
      PlayState(kWaitressIdle, 1);
      ClearCurrentDest();
    }
    return;
  }

  const SDestination next = mQueue.front();
  mQueue.pop_front();
  if (next.mGuest) {
    TRect r;
    next.mGuest->GetSpriteRect(&r, -1);
    const int w = next.mGuest->GetSpriteWidth();
    // For action 12 the target is her own rounded position, so she need not walk; otherwise it is
    // the point 10 units below the middle of the guest's box.
    if (next.mGuest->GetCurrentAction() == 12)
      mTarget = TPoint(static_cast<int32_t>(mPrecisePos.x + 0.5f), static_cast<int32_t>(mPrecisePos.y + 0.5f));
    else
      mTarget = TPoint(r.left + w / 2, r.bottom + TUnit(10));
  } else if (next.mSprite) {
    TSprite* s = next.mSprite;
    const int32_t type = TypeOf(s);
    const TRect r = SGeometry::SpriteRect(s, type == kHeadTable ? 0 : -1);
    const int w = SGeometry::Width(s);
    const int h = SGeometry::Height(s);
    // With TUnit one to one, a box from (100, 200) to (180, 300) gives (140, 310). The DJ table
    // then yields 310 - 50 + 10, so (140, 270).
    const int x0 = r.left + w / 2;
    const int y0 = r.bottom + TUnit(10);
    switch (type) {
      case kGuestTable:
      case kHeadTable: mTarget = TPoint(x0, y0); break;
      case kDjTable: mTarget = TPoint(x0, y0 - h / 2 + TUnit(10)); break;
      case kFoodCounter: mTarget = TPoint(r.left + GetSpriteWidth() / 2, r.bottom + GetSpriteHeight() / 2); break;
      case kHeroineTable: mTarget = TPoint(x0 - w / 2, y0 + h / 4); break;
      case kWrappingStation: mTarget = TPoint(x0 + w, y0 + h); break;
      case kFavourLetter: {
        const TRect a = SGeometry::AbsoluteRect(s, -1);
        mTarget = TPoint(x0 + a.right + (a.right - a.left) / 2, y0 + a.bottom);
        break;
      }
      case kChair: {
        const TRect a = SGeometry::AbsoluteRect(s, 0);
        mTarget = TPoint(a.left + w / 2, a.bottom + h + TUnit(80));
        break;
      }
      case kDishBin:
      case kWineTable: mTarget = TPoint(r.left - TUnit(30), r.bottom); break;
      case kGiftTable: mTarget = TPoint(x0, r.bottom); break;
      default: {
        const TRect a = SGeometry::AbsoluteRect(s, -1);
        if (a.left == kUnset || a.top == kUnset || a.right == -kUnset || a.bottom == -kUnset)
          mTarget = SGeometry::Position(s);
        else
          mTarget = TPoint(a.left - TUnit(80), (a.top + a.bottom) / 2 + TUnit(120));
        break;
      }
    }
  }
  mCurDest = next;
  mHasCurDest = true;
  CalcDest();
}

void TWeddingWaitress::NoteUnreachable() {
  jxWriteDbg(str::getFormatted("TWeddingWaitress: no path reaches (%d, %d); she stays at (%d, %d)", mTarget.x,
                               mTarget.y, GetPosition().x, GetPosition().y));
}

// Moves the target just below an obstacle that contains it, then asks for a path, which may still
// be empty while the search goes on. mTarget itself changes, so UpdatePos tests the path against
// the shifted point.
void TWeddingWaitress::CalcDest() {
  for (size_t i = 0; i < mObstacles.size();) {
    if (mObstacles[i].Contains(mTarget)) {
      mTarget.y = mObstacles[i].bottom + 1;
      // Restarts because the new point may lie in an obstacle checked earlier: with y spans of 60
      // to 120 and then 0 to 70, a y of 50 becomes 71, then 121. y only grows, so each obstacle
      // shifts it at most once.
      i = 0;
    } else {
      ++i;
    }
  }
  mPath = mPathfinding.FindPath(GetPosition(), mTarget);
  if (mPath.empty() && !mPathfinding.IsSearching()) NoteUnreachable();
}

// While the path is incomplete, a call only gives the search more time and returns false, without
// moving or animating her.
bool TWeddingWaitress::UpdatePos(unsigned elapsedMs) {
  if (!mPathfinding.IsPathComplete(mTarget, mPath)) {
    mPath = mPathfinding.ContinuePathfinding(kSearchBudgetMs);
    if (mPath.empty() && !mPathfinding.IsSearching()) NoteUnreachable();
    return false;
  }
  // A speed of 0 (a level without speeds) leaves her standing.
  if (!mBusy && mSpeed > 0.0f) {
    // Time left over after reaching a path point is spent on the next one: at speed 100, half a
    // second covers a point 30 away and 20 units beyond it.
    float seconds = static_cast<float>(elapsedMs) / 1000.0f;
    TPoint at = GetPosition();
    while (seconds > 0.0f && !mPath.empty()) {
      mIdleTime = 0;
      const TPoint next = mPath.front();
      const float vx = static_cast<float>(next.x - at.x);
      const float vy = static_cast<float>(next.y - at.y);
      const float length = std::sqrt(vx * vx + vy * vy);
      if (length <= 0.0f) {
        // Already there: nothing to normalize.
        mPath.pop_front();
        continue;
      }
      const float step = std::min(seconds * mSpeed, length);
      // Fractions stay in mPrecisePos; steps of 0.3 would be rounded away each frame if only the
      // whole position were kept.
      mPrecisePos.x += vx / length * step;
      mPrecisePos.y += vy / length * step;
      at = TPoint(static_cast<int32_t>(mPrecisePos.x + 0.5f), static_cast<int32_t>(mPrecisePos.y + 0.5f));
      SetSpritePos(static_cast<float>(at.x), static_cast<float>(at.y), -1);
      seconds -= step / mSpeed;
      if (Same(at, next)) mPath.pop_front();
    }
  }
  UpdateAnimation(elapsedMs, false);
  // This precedes the arrival test because GoHome clears the destination; otherwise it would be
  // reported again and the planner made busy once more.
  if (mBusy && mCurAnim == kWaitressFixing && IsDone()) {
    mBusy = false;
    if (mPath.empty()) GoHome();
  }
  UpdateIconPosition();
  bool arrived = false;
  if (mPath.empty()) {
    arrived = mHasCurDest;
    // The next UpdateAnimation sees mBusy and starts the fixing animation.
    if (mType == kPlanner && mHasCurDest) mBusy = true;
  }
  UpdateItemOffsets();
  return arrived;
}

// Derives the facing anew from the next path point, and starts a walk or an endless idle only when
// it differs from mCurAnim or force is set. The early returns let the planner's running fixing,
// idle, ambient or happy animation play to its end.
void TWeddingWaitress::UpdateAnimation(unsigned elapsedMs, bool force) {
  mFacing = kFacingNone;
  int32_t b = kWaitressIdle;
  if (mType == kPlanner) {
    if (mBusy) {
      if (mCurAnim == kWaitressFixing) return;
      if (mFixingSound) mFixingSound->Play(false, 0);
      b = kWaitressFixing;
    } else {
      const bool idling = mCurAnim == kWaitressIdle || mCurAnim == kWaitressAmbient1 ||
                          mCurAnim == kWaitressAmbient2 || mCurAnim == kWaitressAmbient3 ||
                          mCurAnim == kWaitressHappy;
      if (mPath.empty() && idling && !IsDone()) return;
    }
  }
  if (mPath.empty()) {
    if (mMoving) {
      mFacing = kFacingNone;
      PlayState(kWaitressIdle, 1);
      mAmbientCountdown = AmbientDelay();
      mMoving = false;
    }
  } else if (!mBusy) {
    const TPoint at = GetPosition();
    const TPoint& next = mPath.front();
    const int dx = next.x - at.x;
    const int dy = next.y - at.y;
    // Sideways wins over up and down: a point 1 right and 40 down faces right, and towards or away
    // needs dx to be 0.
    if (dx >= 1) {
      mFacing = kFacingRight;
      b = kWaitressWalkRight;
    } else if (dx <= -1) {
      mFacing = kFacingLeft;
      b = kWaitressWalkLeft;
    } else if (dy >= 1) {
      mFacing = kFacingTowards;
      b = kWaitressWalkTowards;
    } else {
      mFacing = kFacingAway;
      b = kWaitressWalkAway;
    }
    mMoving = true;
  }
  // The countdown runs on during an ambient animation, but the next one waits until that has
  // ended.
  if (mType == kServer && !mMoving) {
    mAmbientCountdown -= static_cast<int32_t>(elapsedMs);
    if (!IsAmbientPlaying() && mAmbientCountdown <= 0) {
      mFacing = kFacingNone;
      PlayState(kWaitressAmbient1, 1);
      mAmbientCountdown = AmbientDelay();
    }
    mMoving = false;
  } else if (b == kWaitressFixing) {
    PlayState(kWaitressFixing, 1);
    mMoving = true;
  } else if (force || b != mCurAnim) {
    PlayStateInfinite(static_cast<WAITRESS_ANIMATIONS>(b));
    mMoving = true;
  }
}

// Picks the offsets by which hands are full and by facing; the range check guards the five-entry
// tables. A lone right item differs by type: facing left it sits at (44, -112) for the planner and
// (-40, -98) for the server.
void TWeddingWaitress::UpdateItemOffsets() {
  if (mFacing < 0 || mFacing > kFacingNone) return;
  const int f = mFacing;
  if (mLeftItem && mRightItem) {
    PlaceItem(*mLeftItem, kBothLeft[f]);
    PlaceItem(*mRightItem, kBothRight[f]);
  } else if (mRightItem) {
    PlaceItem(*mRightItem, mType == kPlanner ? kPlannerRightOnly[f] : kServerRightOnly[f]);
  } else if (mLeftItem) {
    PlaceItem(*mLeftItem, kLeftOnly[f]);
  }
}

void TWeddingWaitress::UpdateIconPosition() {
  if (!mIcon) return;
  const TPoint at = GetPosition();
  const TPoint place(at.x - mIcon->GetSpriteWidth() / 2, at.y - TUnit(330));
  mIcon->SetRepeatPath(place, INT32_MAX);
  mIcon->SetSpritePos(static_cast<float>(place.x), static_cast<float>(place.y), -1);
  if (mIcon->mLayer != mLayer + 1) mIcon->SetLayer(mLayer + 1);
}

void TWeddingWaitress::SetCurIcon(std::shared_ptr<TMovingParticle> icon) {
  if (mIcon) RemoveIcon();
  mIcon = std::move(icon);
}

void TWeddingWaitress::RemoveIcon() {
  if (!mIcon) return;
  if (mIcon->mParent) mIcon->mParent->RemoveChild(mIcon);
  mIcon.reset();
}

// Sends a server to mIdlePlace once per SetPlaceToGoWhenIdle, when mIdleTime exceeds kIdleDelayMs;
// UpdatePos resets that time whenever she walks. The current destination is cleared, so reaching
// the place is not reported as an arrival.
void TWeddingWaitress::MoveOutOfTheWayAfterSomeTime(unsigned elapsedMs) {
  if (mType == kPlanner || mNeverQueued || !mGoToIdlePlace) return;
  mIdleTime += static_cast<int32_t>(elapsedMs);
  if (mIdleTime <= kIdleDelayMs) return;
  mTarget = mIdlePlace;
  ClearCurrentDest();
  CalcDest();
  mGoToIdlePlace = false;
}

// A guest without a table leaves the earlier place in force. For a table at x 200 and 150 wide,
// with her at y 400, the place is (380, 410) with TUnit one to one.
void TWeddingWaitress::SetPlaceToGoWhenIdle(TWeddingGuest* guest) {
  if (!guest || !guest->GetCurrentTable()) return;
  TWeddingTable* table = guest->GetCurrentTable();
  SetPlaceToGoWhenIdle(TPoint(table->GetSpritePos().x + table->GetSpriteWidth() + TUnit(30),
                              GetPosition().y + TUnit(10)));
}

void TWeddingWaitress::SetPlaceToGoWhenIdle(const TPoint& p) {
  mIdlePlace = p;
  mGoToIdlePlace = true;
}

// A lone item does not stay left: PlayState reaches SwapItems, which moves it to the free right
// hand. So two calls in a row leave the first item right and the second left, while SetRightItem
// would replace the first.
void TWeddingWaitress::SetLeftItem(std::shared_ptr<TRequestItem> item) {
  ClearLeftItem();
  mLeftItem = std::move(item);
  if (mLeftItem) {
    AddChild(mLeftItem);
    mLeftItem->mAnchor = 7;
  }
  mFacing = kFacingNone;
  PlayState(kWaitressAmbient1, 1);
}

void TWeddingWaitress::SetRightItem(std::shared_ptr<TRequestItem> item) {
  ClearRightItem();
  mRightItem = std::move(item);
  if (mRightItem) {
    AddChild(mRightItem);
    mRightItem->mAnchor = 7;
  }
  mFacing = kFacingNone;
  PlayState(kWaitressAmbient1, 1);
}

void TWeddingWaitress::ClearLeftItem() {
  if (!mLeftItem) return;
  RemoveChild(mLeftItem);
  mLeftItem.reset();
}

// An item in the left hand stays there until the next PlayLogical swaps it over.
void TWeddingWaitress::ClearRightItem() {
  if (!mRightItem) return;
  RemoveChild(mRightItem);
  mRightItem.reset();
}

void TWeddingWaitress::SwapItems() {
  // Only the pointer moves; the item remains her child.
  if (mLeftItem && !mRightItem) mRightItem = std::move(mLeftItem);
}

bool TWeddingWaitress::IsAmbientPlaying() {
  if (IsDone()) return false;
  return mCurState == MapAnimation(kWaitressAmbient1) || mCurState == MapAnimation(kWaitressAmbient2) ||
         mCurState == MapAnimation(kWaitressAmbient3);
}

// Acts only for a planner already on kWaitressIdle; with items she just idles. Of the values
// drawn, 1 to 3 choose an ambient animation and the rest idle again.
void TWeddingWaitress::DoAmbient() {
  if (mType != kPlanner || mCurAnim != kWaitressIdle) return;
  if (GetItemCount() > 0) {
    PlayState(kWaitressIdle, 1);
    return;
  }
  switch (Utilities::GetRandomRange(1, 5)) {
    case 1: PlayState(kWaitressAmbient1, 1); break;
    case 2: PlayState(kWaitressAmbient2, 1); break;
    case 3: PlayState(kWaitressAmbient3, 1); break;
    default: PlayState(kWaitressIdle, 1); break;
  }
}

// Ignored while she still has a path, so a walk is not interrupted; UpdateAnimation lets the
// animation finish before she idles again.
void TWeddingWaitress::PlayHappyAnimation() {
  if (mType == kPlanner && mPath.empty()) PlayState(kWaitressHappy, 1);
}
