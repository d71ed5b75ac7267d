// One wedding guest of a level: an animated sprite that waits in line, is
// seated at a chair, and then walks through its course of needs (seat,
// gift, appetizer, dinner, cake) with random requests between them (music,
// drink, coffee, tissue, rowdiness, reseating) until it dances. Its
// patience (one point a millisecond) drains while it waits for service and
// picks its mood animation; the level calls UpdateGuest once a tick and acts
// on the code it returns.
//
// What it shows: the plate in front of it (gift, food, song list) with the
// gift's glow, the highlights drawn while the player points at it, the
// check mark of pending taps, its thought-balloon name, its tap rectangles
// and the depth order of guests.
//
// Random draws come from the platform's seeded generator (the requests) and
// Utilities::GetRandomRange (the happy repeat count).
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/weddingstateanim.h"

namespace CV52 {
class TSound;
class TSoundInstance;
}  // namespace CV52

class TMovingParticle;
class TWeddingSprite;
class TWeddingTable;

class TWeddingGuest : public TWeddingStateAnim {
 public:
  // Needs (mCurrentNeed, mNextNeed).
  enum ENeed : int32_t {
    kNeedNone = -3,
    kNeedSeatWishWait = -1,
    kNeedSeat = 0,
    kNeedGift = 1,
    kNeedAppetizer = 2,
    kNeedDinner = 3,
    kNeedCake = 4,
    kNeedMusic = 5,
    kNeedDrink = 6,
    kNeedReseat = 7,
    kNeedTissue = 8,
    kNeedCoffee = 9,
    kNeedRowdy = 10,
    kNeedDance = 11,
    kNeedWaitToDance = 14,
    kNeedLoveMatch = 17,
  };
  // Actions (mCurrentAction).
  enum EAction : int32_t {
    kActionIdle = -3,
    kActionWaiting = -2,
    kActionDancing = 12,
    kActionDoneEating = 13,
    kActionLoveMatch = 18,
    kActionCoupleRequest = 19,
  };
  // Codes of UpdateGuest besides the needs.
  enum ECode : int32_t {
    kCodeNothing = -3,
    kCodePatienceOut = 15,
    kCodeRequestExpired = 16,
  };
  // Animation states.
  enum EState : int32_t {
    kStateStand = 0,
    kStateImpatient = 1,
    kStateEating = 2,
    kStateNotSeated = 3,
    kStateHappy = 4,
    kStateIdle = 5,
    kStateAngry = 6,
    kStateSpecial = 7,
  };
  // What a tap on the guest reports to the level.
  static constexpr int32_t kClickSeatAction = 1500;
  static constexpr int32_t kClickOtherAction = 1501;
  static constexpr int32_t kTolerancePenaltyTime = 8000;
  static constexpr int32_t kDanceWait = 5000;
  static constexpr int kBonusKinds = 11;
  static constexpr int kWaits = 5;

  explicit TWeddingGuest(int layer = 0);
  ~TWeddingGuest() override;

  JX_CLASS_IDENTITY(TWeddingGuest, TWeddingStateAnim)

  static std::shared_ptr<TWeddingGuest> Create(int layer);

  // --- Needs, patience and moods ---

  // Answers 1 and does nothing else.
  virtual int Init();
  // One tick: -3 nothing to do, 7 wants reseating, 15 patience is out, 16
  // the open request expired, 18 or 19 the action of that number, any other
  // value the need that has just started.
  virtual int UpdateGuest(int dt);
  virtual void ResetTolerancePenaltyTimer();
  // Starts the next need and answers it.
  virtual int ResetNeed();

  void SetCurrentNeed(int need);
  void SetCurrentAction(int action);
  void SetNextNeed(int need) { mNextNeed = need; }
  int GetCurrentNeed() const { return mCurrentNeed; }
  int GetCurrentAction() const { return mCurrentAction; }
  int GetNextNeed() const { return mNextNeed; }
  // The waits before the seat, the gift, the appetizer, the dinner and the
  // cake; the need timer takes the first.
  void SetWaitTime(const int waits[kWaits]);

  // The mood band: patience over a third of the largest patience, at most
  // 2 (patient), 1 impatient, 0 angry. A largest patience below 3 is band 0.
  int GetToleranceLevel() const;
  bool IsFullToleranceLevel() const;
  // Served: the penalty timer clears, the patience bonus is added and the
  // guest goes idle (not while dancing).
  void ResetTolerance();
  void DecreaseToleranceToNextLevel();
  void IncreaseToleranceToNextLevel();
  void UpdateTolerancePenaltyTimer(int dt);
  bool IsTimeForTolerancePenalty() const;

  bool CanBeReseated();
  void SaveStateBeforeReseat();
  void RestoreStateAfterReseat();

  // true: joins a rowdy party (false when it wants reseating); false: back
  // to what it did before.
  bool EnterParty(bool enter);
  void RestoreStateAfterParty();
  void StopRowdy();
  // The rowdy event's time penalty elapsed: the rowdiness spreads to the
  // next bridesmaid unless help is on the way.
  void OnBriselEventPenaltyTime();
  // Registers the planner's event of a coffee (1006), tissue (1005) or
  // rowdy (1007) request and keeps its key; the bubble `iconUp` design
  // units up.
  void RegisterBriselEvent(int type, int iconUp);

  // Counts the wait after the last course down; at its end the guest wants
  // to dance.
  void WaitToDance(int dt);
  void DoReadyToDanceEffect();
  void SendToDanceFloor(int x, int y);

  bool IsEitherNeighborOfThisType(int type);
  bool DoYouLike(int type) const;

  // Leaves the current seat and takes `seat` of `table` (null: no seat);
  // a favour on the chair pays 100 points. The third argument is not used.
  void SetCurrentTable(TWeddingTable* table, int seat, int unused = 0);
  TWeddingTable* GetCurrentTable() const { return mCurrentTable; }
  int GetSeatIndex() const { return mSeatIndex; }
  // Hidden and off its seat.
  void Hide();

  // States 2, 4, 5, 6 and 7.
  bool IsOnSeat() const;
  // States 0 and 1 unless the ready-to-dance effect was shown.
  bool IsInLine() const;

  // A seated guest's animation follows its mood band.
  void UpdateMood(int dt);
  // A standing guest is impatient at a third of its patience or below.
  void UpdateStandMood();
  void ShowAngryAnimation();
  void ShowMeter() {}
  void HideMeter() {}

  bool HasBonus(int kind) const;
  void SetBonus(int kind, bool set);

  // --- Presentation ---

  // files[0] is the base image, files[1] to files[7] states 0 to 6, and
  // files[8] state 7 for the types that have it (6 to 8 and 15 to 18).
  void LoadImage(const CV52::str* files, int type);
  // The base image's name as the love match's balloon asks for it: the
  // file name without its four-letter extension.
  static CV52::str ImageBaseName(const CV52::str& file);
  // Three rows (appetizer, dinner, cake) of four names: column 0 the full
  // plate, column 1 the empty one.
  void SetFoodFile(const CV52::str files[3][4]);
  // Plates: 1 gift, 2 to 4 the courses, 5 the song list, 6 none; `done`
  // shows the empty plate (or hides the gift and the list).
  void SetPlate(int plate, bool done);
  void FixPlateBasedOnNeed();
  CV52::str GetThoughtBalloon() const;
  void SetHighlight(bool on);
  void SetHighlightImage(const CV52::str& image);
  // Taps waiting to be served; the check mark shows while there are any.
  void SetClick(int count);
  int GetClick() const { return mClickCount; }
  bool HasRequestIcon() const { return static_cast<bool>(mCurIcon); }
  // Holds `icon` as the request icon (an older one is removed first), just
  // above the guest's own layer.
  void SetCurIcon(std::shared_ptr<TMovingParticle> icon);
  // Takes the icon out of its parent and drops it.
  void KillIcon();
  // As KillIcon, after stopping the icon's hover.
  void RemoveIcon();
  // The icon hovers at the top left of the guest's drawn rectangle; in the
  // angry band it shakes by up to two design units each way.
  void UpdateIconPosition(bool force);
  // Where the level starts a new icon for this guest.
  CV52::TPoint CalculatePositionForIcon();
  // An 88-unit square about the icon's centre; empty without an icon.
  CV52::TRect GetRequestIconRect();

  // The sprite rectangle, computed again only when `force` is set or the
  // animation state changed.
  void GetStateRect(CV52::TRect* out, bool force);
  CV52::TRect GetTappingRect();
  CV52::TPoint GetRealPos();
  // What a tap reports: 1500 for a seated guest or one that wants a seat,
  // a reseat or the love match (or when forced), 1501 for any other guest
  // when `allowOther`, else 0 (nothing).
  int GetClickAction(bool allowOther, bool force) const;
  // Reports the tap to the level; false when it reports nothing or the
  // guest has no level.
  bool OnGuestClicked(const CV52::TPoint& point, bool allowOther, bool force);
  // Sorts guests for drawing: by truncated y, then truncated x; null
  // entries are dropped.
  static void ZSortCustomerList(std::vector<TWeddingGuest*>& list);
  static bool ZSortCustomerListPredicate(const TWeddingGuest* a, const TWeddingGuest* b);

  // --- Data ---

  // Identity.
  int32_t mGuestType = -1;
  CV52::str mImageName;
  int32_t mMatchType = -1;
  CV52::str mMatchIcon;
  std::vector<int32_t> mLikes;
  std::vector<int32_t> mDislikes;

  // Seat.
  TWeddingTable* mCurrentTable = nullptr;
  int32_t mSeatIndex = -1;
  TWeddingTable* mLastTable = nullptr;
  int32_t mLastSeat = -1;
  // The place in the waiting line (-1 when not in it) and the home
  // position there; the level keeps them.
  int32_t mLineColumn = -1;
  int32_t mLineRow = -1;
  CV52::TVec2 mHomePos;

  // Needs.
  int32_t mCurrentNeed = kNeedNone;
  int32_t mNextNeed = kNeedSeat;
  int32_t mCurrentAction = kActionIdle;
  int32_t mNeedTimer = 800;
  std::array<int32_t, kWaits> mWaitTable{};
  int32_t mAppetizerCount = 1;
  int32_t mDinnerCount = 1;
  int32_t mCakeCount = 1;

  // Patience.
  int32_t mPatience = 0;
  int32_t mMaxPatience = 500;
  int32_t mPatienceBonus = 0;
  int32_t mPatiencePenalty = 0;
  int32_t mMusicRequestTime = 0;
  int32_t mDrinkRequestTime = 0;
  int32_t mCoffeeRequestTime = 0;
  int32_t mTissueRequestTime = 0;
  int32_t mReseatRequestTime = 0;
  int32_t mRowdyEventTimePenalty = 5000;
  // The patience at which the open request expires.
  int32_t mRequestExpiry = 0;
  int32_t mSeatWishTimer = 0;
  int32_t mTolerancePenaltyTimer = 0;

  // Request chances, percent; each falls to 0 once its request fired.
  int32_t mMusicChance = 0;
  int32_t mDrinkChance = 0;
  int32_t mReseatChance = 0;
  int32_t mCoffeeChance = 0;
  int32_t mTissueChance = 0;
  int32_t mRowdyChance = 0;

  bool mForcedReseat = false;
  bool mReseatPending = false;
  // Set until the guest reaches a place in the waiting line: neither its
  // patience nor its penalty timer runs.
  bool mPatienceFrozen = false;
  bool mInLoveGame = false;
  bool mRowdy = false;
  bool mRowdyAnswered = false;
  bool mReadyToDanceShown = false;
  bool mRefreshIcon = false;
  bool mAngryShown = false;
  bool mRemoveMe = false;
  bool mGiftGlowShown = false;

  // What a reseat request or a party puts back.
  struct SSavedState {
    int32_t mNeed = 0;
    int32_t mNextNeed = 0;
    int32_t mAction = 0;
    int32_t mNeedTimer = 0;
    int32_t mAnimState = 0;
    int32_t mPatience = 0;
  };
  SSavedState mSaved;

  int32_t mBriselEventId = -1;
  std::shared_ptr<CV52::TSoundInstance> mCrySound;
  uint32_t mRequestStartTime = 0;
  int32_t mDanceWaitTimer = 0;
  int32_t mPrevMoodBand = -1;
  int32_t mPrevMoodCode = -1;

  // Presentation.
  std::shared_ptr<TWeddingSprite> mPlate;
  std::shared_ptr<TWeddingSprite> mGiftGlow;
  std::shared_ptr<TWeddingSprite> mMatchFeedback;
  std::shared_ptr<TWeddingSprite> mStandHighlight;
  std::shared_ptr<TWeddingSprite> mSeatHighlight;
  std::shared_ptr<TWeddingStateAnim> mCheckmark;
  int32_t mClickCount = 0;
  CV52::str mFoodFiles[3][4];
  std::shared_ptr<TMovingParticle> mCurIcon;
  CV52::TRect mStateRect;
  int32_t mStateRectState = -1;
  bool mHighlightOn = false;
  std::shared_ptr<CV52::TSound> mHappySound;
  std::shared_ptr<CV52::TSound> mDoneEatingSound;

 private:
  // Step 7 of the update: the need starts; step 8 shows its plate.
  int StartNeed();
  // The random requests of an idle guest whose wait ran out; true when one
  // of them set the need (or a reseat was drawn).
  bool DrawRequests();
  // The wait for neighbours of a seat wish; true with *code when it ended.
  // A wait that runs out scores a dislike that still holds only with
  // `scoreHeldDislike` (the guest was waiting for service).
  bool CheckSeatWish(int dt, bool scoreHeldDislike, int* code);
  // Step 9: a guest waiting for service.
  int WaitForService(int dt);
  // Step 10, the end of every update that asks the level for nothing: the
  // gift glow while the tutorial points at the gifts; -3.
  int ShowGiftHighlight();
  int WaitTableAt(int index) const;
  void SaveState();

  std::array<bool, kBonusKinds> mBonus{};
};
