// A walking character of the level: the server (type 0), who carries
// courses, drinks, cake and gifts, or the planner (type 1), who walks to
// problems and fixes them. Taps on guests and objects queue destinations;
// she finds a path around the level's obstacles, walks it at her speed
// (pixels per second), turns and animates by the direction of travel and
// carries up to two items. UpdatePos answers true while she stands at her
// current destination; the level then runs the visit and calls
// MoveToNextDest. With nothing queued the server steps aside and idles,
// and the planner walks back to her start point.
//
// Logical animations (WAITRESS_ANIMATIONS) map to states of the underlying
// state animation; the walk groups hold an empty-handed state followed by
// one with one tray and one with two, so the state played is the mapped one
// plus the number of items carried. A value with no state of hers (the
// server has no ambient, fixing or happy states) keeps the state playing.
//
// Destinations are queued by value: up to the queue limit less one wait,
// each its own record, visited in order.
//
// Main thread only. Configuration read: none.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/waitresspathfinding.h"
#include "gameplay/weddingstateanim.h"

namespace CV52 {
class TSound;
}
class TMovingParticle;
class TRequestItem;
class TWeddingGuest;
class TWeddingSprite;

enum WAITRESS_ANIMATIONS : int32_t {
  kWaitressIdle = 0,
  kWaitressWalkLeft = 3,
  kWaitressWalkTowards = 6,
  kWaitressWalkAway = 9,
  kWaitressWalkRight = 12,
  kWaitressAmbient1 = 15,
  kWaitressAmbient2 = 16,
  kWaitressAmbient3 = 17,
  kWaitressFixing = 18,
  kWaitressHappy = 19,
};

class TWeddingWaitress : public TWeddingStateAnim {
 public:
  static constexpr int kServer = 0;
  static constexpr int kPlanner = 1;
  // The only table colour whose character loads states of her own.
  static constexpr int kServerColour = 2;
  // Sprite action the level receives when she is tapped.
  static constexpr int kTappedAction = 1900;
  static constexpr int kDefaultQueueLimit = 100;
  static constexpr int kPathCellSize = 20;
  static constexpr unsigned kSearchBudgetMs = 100;
  static constexpr int kIdleDelayMs = 500;
  static constexpr int kAmbientMinMs = 500;
  static constexpr int kAmbientMaxMs = 5000;
  // The server's fifteen states, in order.
  static const char* const kServerStates[15];
  static constexpr const char* kFixingSound = "audio/sfx/brisel_fixing_problem.caf";

  enum EFacing : int32_t { kFacingLeft = 0, kFacingTowards = 1, kFacingAway = 2, kFacingRight = 3, kFacingNone = 4 };

  // A queued destination: an object's sprite or a guest.
  struct SDestination {
    CV52::TSprite* mSprite = nullptr;
    TWeddingGuest* mGuest = nullptr;
  };

  explicit TWeddingWaitress(int layer = 0);
  ~TWeddingWaitress() override;

  JX_CLASS_IDENTITY(TWeddingWaitress, TWeddingStateAnim)

  static std::shared_ptr<TWeddingWaitress> Create(int layer);

  void Draw(const CV52::TDrawSpec& parent, int depth) override;
  // Reports the tap to the level (kTappedAction); always handled.
  int OnClicked(const CV52::TPoint& point) override;
  // Numbered states are played only through the logical animations.
  void PlayStateInfinite(int state) override;
  void PlayState(int state, int times) override;
  virtual void PlayStateInfinite(WAITRESS_ANIMATIONS animation);
  virtual void PlayState(WAITRESS_ANIMATIONS animation, int times);

  void Load(int colour);
  // Also fills the animation map; the planner loads her fixing sound.
  void SetType(int type);
  int GetType() const { return mType; }
  void SetStartPoint(const CV52::TPoint& p);
  // Keeps the rectangles and lays the path grid over the level's floor.
  void SetObsRect(const std::vector<CV52::TRect>& rects);
  void LoadSelected(const CV52::str& texture);

  bool AddDest(TWeddingGuest* guest);
  bool AddDest(CV52::TSprite* sprite);
  void MoveToNextDest();
  // Moves the target out of the obstacles and starts the path search.
  void CalcDest();
  // True while she stands at her current destination.
  bool UpdatePos(unsigned elapsedMs);
  void UpdateAnimation(unsigned elapsedMs, bool force);
  void UpdateIconPosition();
  void UpdateItemOffsets();

  // The server only, while she has no current destination.
  void MoveOutOfTheWayAfterSomeTime(unsigned elapsedMs);
  // Beside the guest's table, at her own height. Either form arms the step
  // aside, which MoveOutOfTheWayAfterSomeTime takes once.
  void SetPlaceToGoWhenIdle(TWeddingGuest* guest);
  void SetPlaceToGoWhenIdle(const CV52::TPoint& p);

  void SetLeftItem(std::shared_ptr<TRequestItem> item);
  void ClearLeftItem();
  void SetRightItem(std::shared_ptr<TRequestItem> item);
  void ClearRightItem();
  // A single item always ends in the right hand.
  void SwapItems();
  int GetItemCount() const { return (mLeftItem ? 1 : 0) + (mRightItem ? 1 : 0); }

  bool IsAmbientPlaying();
  void DoAmbient();
  void PlayHappyAnimation();
  void SetCurIcon(std::shared_ptr<TMovingParticle> icon);
  void RemoveIcon();

  // The state of the underlying animation a logical value plays, -1 when
  // she has none for it.
  int32_t MapAnimation(int32_t animation) const;
  bool HasCurrentDest() const { return mHasCurDest; }
  const SDestination& GetCurrentDest() const { return mCurDest; }
  const std::deque<SDestination>& GetQueue() const { return mQueue; }
  const std::deque<CV52::TPoint>& GetPath() const { return mPath; }
  const TWaitressPathfinding& GetPathfinding() const { return mPathfinding; }
  const std::vector<CV52::TRect>& GetObstacles() const { return mObstacles; }
  CV52::TPoint GetPosition() const;

  int32_t mType = kServer;
  int32_t mColour = 0;
  std::shared_ptr<TRequestItem> mLeftItem;
  std::shared_ptr<TRequestItem> mRightItem;
  std::shared_ptr<TMovingParticle> mIcon;
  std::shared_ptr<TWeddingSprite> mSelected;
  CV52::TPoint mStartPoint;
  CV52::TPoint mTarget;
  CV52::TVec2 mPrecisePos;
  float mSpeed;
  bool mMoving = false;
  bool mBusy = false;
  int32_t mFacing = -1;
  int32_t mCurAnim = kWaitressIdle;
  int32_t mMaxQueue = kDefaultQueueLimit;
  std::shared_ptr<CV52::TSound> mFixingSound;
  CV52::TPoint mIdlePlace;
  bool mGoToIdlePlace = false;
  int32_t mIdleTime = 0;
  bool mNeverQueued = true;
  int32_t mAmbientCountdown = 5000;

 private:
  void PlayLogical(WAITRESS_ANIMATIONS animation, int times, bool endless);
  // The first refusal of a tap, for the server only.
  bool IsPausedByTutorial() const;
  void PlayTapSound();
  void ClearCurrentDest();
  void GoHome();
  void NoteUnreachable();

  std::deque<SDestination> mQueue;
  SDestination mCurDest;
  bool mHasCurDest = false;
  std::vector<CV52::TRect> mObstacles;
  TWaitressPathfinding mPathfinding;
  std::deque<CV52::TPoint> mPath;
  std::map<int32_t, int32_t> mAnimMap;
};
