// A level's tutorial: a state machine the level file writes in Lua as the
// global table TutorialSteps. Each state names an action (a Lua function
// run when the state is entered) and a list of triggers (an event name, a
// parameter name and the next state); the level reports gameplay events by
// name and the first trigger of the current state that matches moves the
// machine on. The actions drive the tutorial through the Lua globals of
// kLuaGlobals: a text box with a timer, pointing arrows, a gliding hand and
// switches that pause or restrict parts of the game, which the level and
// its objects ask before they act. A level without TutorialSteps leaves the
// manager inert: no state, no trigger, every switch at its plain value.
//
// The globals are bound through the binding layer with the manager's
// liveness token: a call after the manager is gone logs one line and does
// nothing. An action that raises is logged with its file, line and
// traceback; the machine stays in the state it entered.
//
// Screen positions the scripts give are design units plus the device
// padding (the hand takes half the padding).
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "core/lua/binding.h"
#include "base/math.h"
#include "base/str.h"
#include "gameplay/hintbox.h"

struct lua_State;

namespace CV52 {
class TSound;
struct TDrawSpec;
}  // namespace CV52

class TGameLevel;
class TRequestItem;
class TWeddingGuest;
class TWeddingSprite;
class TWeddingStateAnim;
class TWeddingText;
class TWeddingWaitress;

class TTutorialManager {
 public:
  struct TUTORIAL_TRIGGER {
    CV52::str condition;
    CV52::str parameter;
    CV52::str next;
  };

  // The Lua globals, in the order they are registered.
  static constexpr std::array<const char*, 46> kLuaGlobals = {
      "TextBox",
      "TextBoxWithDelay",
      "SetTextBoxType",
      "HideTextBox",
      "PlaceArrowEntity",
      "PlaceArrow",
      "PlaceArrowDirection",
      "HideArrows",
      "PlaceTutorialHand",
      "HideTutorialHand",
      "SetShowGiftBoxHighlight",
      "PauseRequests",
      "UnpauseRequests",
      "PauseSeating",
      "UnpauseSeating",
      "PauseSeatingAfterDelay",
      "PauseWaitress",
      "UnpauseWaitress",
      "PauseCook",
      "UnpauseCook",
      "PauseDishBin",
      "UnpauseDishBin",
      "PauseWine",
      "UnpauseWine",
      "PauseChampagne",
      "UnpauseChampagne",
      "PauseCoupleRequest",
      "UnpauseCoupleRequest",
      "PauseGuestTolerance",
      "UnpauseGuestTolerance",
      "LockDroppingInChairs",
      "UnlockDroppingInChairs",
      "EnableTouchDown",
      "DisableTouchDown",
      "RestrictSeatingToSpecificChairNumber",
      "RestrictSeatingToSpecificChairAndTableNumbers",
      "TurnOffRestrictedSeating",
      "RestrictServerPickUpToGiftsOnly",
      "RestrictServerPickUpToAppetizersOnly",
      "RestrictServerPickUpToDinnersOnly",
      "RestrictServerPickUpToCakeOnly",
      "PauseServerPickup",
      "UnpauseServerPickup",
      "ServerCanPickUpAnything",
      "StartDisasterEvent",
      "StartCoupleRequest"};

  // The values the level reports with "BRISEL_EVENT_STARTED" and
  // "BRISEL_EVENT_SOLVED" (the rowdy leader's 6 has no name scripts match).
  enum EBriselEvent {
    kBriselOnHerWay = -1,
    kAuntCrying = 0,
    kUncleDrunk = 1,
    kCakeTipping = 2,
    kDisaster = 3,
    kSpeakerUnplugged = 4,
    kLovesickPair = 5,
    kRowdyLeader = 6,
  };

  static constexpr int kTextBoxLayer = 10516;
  static constexpr int kPointerLayer = 10515;
  static constexpr const char* kWindowSound = "audio/sfx/tutorial_window.caf";

  TTutorialManager();
  ~TTutorialManager();
  TTutorialManager(const TTutorialManager&) = delete;
  TTutorialManager& operator=(const TTutorialManager&) = delete;

  // Keeps the level (null in tests of the manager alone), makes the text
  // box, registers the Lua globals in the window script's state, enters
  // "start" and loads the window sound.
  void Initialize(TGameLevel* level);
  // Enters "start" again (the level loads its file).
  void Restart();
  // Clears the triggers, runs the state's action and reads its triggers; a
  // name without a state ends the machine.
  void ReadNewState(const CV52::str& name);

  void NotifyOfEvent(const CV52::str& event, int value);
  void NotifyOfEvent(const CV52::str& event, int value, TWeddingGuest* guest);
  void NotifyOfEvent(const CV52::str& event, int value, const std::shared_ptr<TRequestItem>& item);
  void NotifyOfEvent(const CV52::str& event, int value, const std::shared_ptr<TWeddingSprite>& sprite,
                     TWeddingGuest* guest);
  // True when the event names its values and `value`'s name is `parameter`
  // (value 7 of "REQUEST_DESIRE" has two); true for any other event and for
  // a value without a name.
  static bool ParametersMatch(const CV52::str& event, const CV52::str& parameter, int value);

  // From the level's play update: the text box's timer, the pending
  // seating pause and the hand's glide.
  void UpdateTime(int ms);
  // The arrows, the text box, then the hand at half size and 70 % opacity.
  void Draw(const CV52::TDrawSpec& unused);
  void SetBrisel(const std::shared_ptr<TWeddingWaitress>& planner) { mBrisel = planner; }
  // The guest of type 9 to 14 is the man, the one of 0 to 8 the woman,
  // whatever the order; otherwise neither.
  void SetLovesickCouple(TWeddingGuest* a, TWeddingGuest* b);

  // The Lua controls.
  void TextBox(int x, int y, CV52::str id, int duration);
  void TextBoxWithDelay(int x, int y, CV52::str id, int duration, int delay);
  void SetTextBoxType(CV52::str type);
  void HideTextBox();
  void PlaceArrowEntity(CV52::str name);
  void PlaceArrow(int x, int y);
  void PlaceArrowDirection(int x, int y, CV52::str direction);
  void HideArrows() { mArrows.clear(); }
  void PlaceTutorialHand(int x1, int y1, int x2, int y2);
  void HideTutorialHand() { mHand.reset(); }
  void SetShowGiftBoxHighlight(bool on) { mShowGiftBoxHighlight = on; }
  void PauseRequests() { mRequestsPaused = true; }
  void UnpauseRequests() { mRequestsPaused = false; }
  void PauseSeating() { mSeatingPaused = true; }
  void UnpauseSeating() { mSeatingPaused = false; }
  void PauseSeatingAfterDelay(int ms);
  void PauseWaitress() { mWaitressPaused = true; }
  void UnpauseWaitress() { mWaitressPaused = false; }
  void PauseCook() { mCookPaused = true; }
  void UnpauseCook() { mCookPaused = false; }
  void PauseDishBin() { mDishBinPaused = true; }
  void UnpauseDishBin() { mDishBinPaused = false; }
  void PauseWine() { mWinePaused = true; }
  void UnpauseWine() { mWinePaused = false; }
  void PauseChampagne() { mChampagnePaused = true; }
  void UnpauseChampagne() { mChampagnePaused = false; }
  void PauseCoupleRequest() { mCoupleRequestPaused = true; }
  void UnpauseCoupleRequest() { mCoupleRequestPaused = false; }
  void PauseGuestTolerance() { mGuestTolerancePaused = true; }
  void UnpauseGuestTolerance() { mGuestTolerancePaused = false; }
  void LockDroppingInChairs() { mDropInChairsLocked = true; }
  void UnlockDroppingInChairs() { mDropInChairsLocked = false; }
  void EnableTouchDown() { mTouchDownEnabled = true; }
  void DisableTouchDown() { mTouchDownEnabled = false; }
  void RestrictSeatingToSpecificChairNumber(int chair) { mRestrictedChair = chair; }
  void RestrictSeatingToSpecificChairAndTableNumbers(int chair, int table);
  void TurnOffRestrictedSeating();
  // Pick-up unpaused and only this item type allowed.
  void RestrictServerPickUpTo(int type);
  void RestrictServerPickUpToGiftsOnly() { RestrictServerPickUpTo(4); }
  void RestrictServerPickUpToAppetizersOnly() { RestrictServerPickUpTo(1); }
  void RestrictServerPickUpToDinnersOnly() { RestrictServerPickUpTo(2); }
  void RestrictServerPickUpToCakeOnly() { RestrictServerPickUpTo(3); }
  void PauseServerPickup() { mServerPickupPaused = true; }
  void UnpauseServerPickup() { mServerPickupPaused = false; }
  void ServerCanPickUpAnything() { mServerPickupType = -1; }
  void StartDisasterEvent();
  void StartCoupleRequest(int a, int b);

  // The switches and tests the level asks.
  bool IsRequestingPaused() const { return mRequestsPaused; }
  bool IsSeatingPaused() const { return mSeatingPaused; }
  bool IsCookPaused() const { return mCookPaused; }
  bool IsWaitressPaused() const { return mWaitressPaused; }
  bool IsDishBinPaused() const { return mDishBinPaused; }
  bool IsWinePaused() const { return mWinePaused; }
  bool IsChampagnePaused() const { return mChampagnePaused; }
  bool IsCoupleRequestPaused() const { return mCoupleRequestPaused; }
  bool IsGuestTolerancePaused() const { return mGuestTolerancePaused; }
  bool IsLockedDropInChairs() const { return mDropInChairsLocked; }
  bool IsTouchDownEnabled() const { return mTouchDownEnabled; }
  bool ShowGiftBoxHighlight() const { return mShowGiftBoxHighlight; }
  bool IsSeatNumberOkay(int chair, int table) const;
  bool IsItemTypeOkayForServerToPickup(int type) const;

  // Read by the level's drawing and the tests.
  const std::list<TUTORIAL_TRIGGER>& GetTriggers() const { return mTriggers; }
  const CV52::str& GetStateName() const { return mStateName; }
  bool IsSeatingPausePending() const { return mSeatingPausePending; }
  const std::shared_ptr<THintBox>& GetTextBox() const { return mTextBox; }
  // The box's text; null before Initialize.
  std::shared_ptr<TWeddingText> GetTextBoxText() const;
  const std::vector<std::shared_ptr<TWeddingSprite>>& GetArrows() const { return mArrows; }
  const std::shared_ptr<TWeddingStateAnim>& GetHand() const { return mHand; }
  CV52::TVec2 GetHandStart() const { return mHandStart; }
  CV52::TVec2 GetHandEnd() const { return mHandEnd; }
  TWeddingGuest* GetLovesickMan() const { return mLovesickMan; }
  TWeddingGuest* GetLovesickWoman() const { return mLovesickWoman; }
  // The guest of the last event while it lives; null once the level has
  // dropped it (a crasher thrown out goes on the next tick).
  std::shared_ptr<TWeddingGuest> GetEventGuest() const { return mEventGuest.lock(); }
  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

 private:
  void RegisterLuaGlobals(lua_State* L);
  // The box's text recreated empty at (x, y) in a w x h box.
  void CreateHint(int x, int y, int w, int h, int size);
  void RunAction(lua_State* L, const CV52::str& state);

  CV52::TLiveness mLiveness;
  TGameLevel* mLevel = nullptr;
  CV52::str mStateName = "start";
  std::list<TUTORIAL_TRIGGER> mTriggers;

  bool mRequestsPaused = false;
  bool mSeatingPaused = false;
  bool mSeatingPausePending = false;
  bool mCookPaused = false;
  bool mWaitressPaused = false;
  bool mDishBinPaused = false;
  bool mWinePaused = false;
  bool mChampagnePaused = false;
  bool mServerPickupPaused = false;
  bool mCoupleRequestPaused = false;
  bool mGuestTolerancePaused = false;
  bool mDropInChairsLocked = false;
  bool mTouchDownEnabled = true;
  bool mShowGiftBoxHighlight = false;
  int32_t mSeatingPauseDelay = 0;
  int32_t mRestrictedChair = -1;
  int32_t mRestrictedTable = -1;
  int32_t mServerPickupType = -1;

  std::shared_ptr<THintBox> mTextBox;
  int32_t mTextBoxElapsed = 0;
  int32_t mTextBoxDuration = 0;
  int32_t mTextBoxDelay = 0;

  std::vector<std::shared_ptr<TWeddingSprite>> mArrows;
  std::shared_ptr<TWeddingStateAnim> mHand;
  CV52::TVec2 mHandStart;
  CV52::TVec2 mHandEnd;

  std::shared_ptr<TWeddingWaitress> mBrisel;
  TWeddingGuest* mLovesickMan = nullptr;
  TWeddingGuest* mLovesickWoman = nullptr;
  std::weak_ptr<TWeddingGuest> mEventGuest;
  std::shared_ptr<TWeddingSprite> mEventItem;
  std::shared_ptr<CV52::TSound> mWindowSound;
};
