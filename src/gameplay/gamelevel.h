// The window that is one wedding level ("GameWindow"): its modes, its Lua
// globals, pause and resume, upgrades, boosts and cheats, the staged
// loading of the level file and the 20 ms update that runs loading, play,
// the wind-down, the level end and the hand-over to the next screen.
//
// The objects of the level (guests, servers, tables, stations, props) join
// it as they are built; until then the loop keeps each of their steps in
// its place and the level has none of them, so the step does nothing.
//
// The level's Lua globals are bound through the binding layer with the
// level's liveness token: a call after the level is gone logs one line and
// does nothing; a newer level's globals replace them and are never unbound
// by an older level's destruction.
//
// Random draws: the level's construction seeds the engine's generators (the
// platform's shared one, the Lua particle system's, and the C library's
// behind Lua's math.random) with the wall clock in seconds, or with the
// configuration value below when it is set.
//
// Main thread only. Configuration read: "gameplayseed" (a whole number:
// the seed every level uses instead of the clock; unset or not a number:
// the clock).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "app/gamemetrics/metricsmanager_bw.h"
#include "app/gameplayboosts/levelboosttarget.h"
#include "core/asset.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "base/str.h"
#include "core/window/window.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/depthsorter.h"
#include "gameplay/itemtable.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/pickingmanager.h"
#include "gameplay/scoretable.h"
#include "gameplay/tutorialmanager.h"
#include "gameplay/fx/effectsmanager.h"

namespace CV52 {
class TTextGraphic;
class TSprite;
class TTexture;
}  // namespace CV52

namespace CV52 {
class TMessage;
class TSound;
class TSoundInstance;
}  // namespace CV52

class TCakeTable;
class TDisasterEvent;
class TMovingParticle;
class TGameTouchHandler;
class TSeatingTouchHandler;
class TWeddingChair;
class TParticleManager;
class TStatusWidget;
class TDishBin;
class TGuestBook;
class TMusicTable;
class TWrappingStation;
class TUpdateGameLevelTask;
class TWeddingAnimSprite;
class TWeddingGuest;
class TWeddingTable;
class TWeddingWaitress;
class TWeddingSprite;
class TWeddingStateAnim;
struct SLevelProfile;
// The level's boxes and menu (gamelevel_talkbubble.cpp).
class THintBox;
class TLoadingBox;
class TSMenu;

class TGameLevel : public CV52::TWindow, public TLevelBoostTarget {
 public:
  static constexpr const char* kSeedKey = "gameplayseed";
  static constexpr const char* kWindowTypeName = "GameWindow";
  static constexpr const char* kLevelScreenName = "maingamewindow";

  enum GameMode : int32_t {
    GM_NONE = 0,
    GM_PLAY = 2,
    GM_WON = 3,
    GM_LOST = 4,
    GM_TIMEOUT = 5,
    GM_LOADING = 10,
    GM_PAUSED = 13,
    GM_ENDED = 14,
    GM_WAITING_UPGRADE = 15,
  };

  // The level's Lua globals, in the order they are registered.
  static constexpr std::array<const char*, 21> kLuaGlobals = {
      "Resume",           "DoPause",         "DoPauseExt",       "SetUpgrade",
      "OpenArcadeUpgrade", "DumpMetricsData", "PauseAnims",       "HidePlanningButtons",
      "RevealPlanningButtons", "CheatWinLevel", "CheatWinExpert", "CheatLoseLevel",
      "CheatGoalPoints",  "CheatExpertPoints", "CheatPoints",     "ToggleRenderBoundingBoxes",
      "FinishOutro",      "UseBoost",        "RefreshBoostButton", "BoostButtonAllowed",
      "OfferFreeBoost"};

  // The sound effects, in the order they load.
  static constexpr std::array<const char*, 34> kSoundEffectFiles = {
      "audio/sfx/bonus_points.caf",          "audio/sfx/deliver_food.caf",
      "audio/sfx/seat_guest.caf",            "audio/sfx/switch_waitress.caf",
      "audio/sfx/brisel_problem.caf",        "audio/sfx/main_click.caf",
      "audio/sfx/bring_drink.caf",           "audio/sfx/deliver_gift.caf",
      "audio/sfx/aunt_sobs.caf",             "audio/sfx/sleepyhead.caf",
      "audio/sfx/expert_score.caf",          "audio/sfx/pickup_food.caf",
      "audio/sfx/pickup_up_gift.caf",        "audio/sfx/pickup_guest.caf",
      "audio/sfx/preparing_food.caf",        "audio/sfx/ready_to_be_seated.caf",
      "audio/sfx/ready_to_switch_seats.caf", "audio/sfx/speakerwire_flap.caf",
      "audio/sfx/special_request.caf",       "audio/sfx/guest_elated.caf",
      "audio/sfx/seating_puzzel_ok.caf",     "audio/sfx/seating_puzzel_perfect.caf",
      "audio/sfx/bride_groom_to_dancefloor.caf", "audio/sfx/dancing_guest_01.caf",
      "audio/sfx/dancing_guest_02.caf",      "audio/sfx/crowd_cheer.caf",
      "audio/sfx/planning_wrong_choice.caf", "audio/sfx/wasted_item.caf",
      "audio/sfx/confetti_blaster.caf",      "audio/sfx/lost_points.caf",
      "audio/sfx/champagne_mood_boost.caf",  "audio/sfx/wedding_planning_bonus.caf",
      "audio/sfx/game_click.caf",            "audio/sfx/food_ready.caf"};
  // Indices of kSoundEffectFiles and mSoundEffects.
  enum ESound : int32_t {
    kSndBonusPoints, kSndDeliverFood, kSndSeatGuest, kSndSwitchWaitress, kSndBriselProblem, kSndMainClick,
    kSndBringDrink, kSndDeliverGift, kSndAuntSobs, kSndSleepyhead, kSndExpertScore, kSndPickupFood,
    kSndPickupUpGift, kSndPickupGuest, kSndPreparingFood, kSndReadyToBeSeated, kSndReadyToSwitchSeats,
    kSndSpeakerwireFlap, kSndSpecialRequest, kSndGuestElated, kSndSeatingPuzzelOk, kSndSeatingPuzzelPerfect,
    kSndBrideGroomToDancefloor, kSndDancingGuest01, kSndDancingGuest02, kSndCrowdCheer,
    kSndPlanningWrongChoice, kSndWastedItem, kSndConfettiBlaster, kSndLostPoints, kSndChampagneMoodBoost,
    kSndWeddingPlanningBonus, kSndGameClick, kSndFoodReady, kSoundCount
  };

  static constexpr int32_t kUpgradeSlots = 10;
  static constexpr int32_t kMaxDelta = 250;
  static constexpr int32_t kTimeoutAfterPlay = 10000;
  static constexpr int32_t kNotificationTime = 2000;
  static constexpr int32_t kDanceTimer = 4000;

  // Puts "GameWindow" into the type catalogue; called once at start, before
  // the engine is assembled.
  static void RegisterWindowType();

  TGameLevel();
  ~TGameLevel() override;

  JX_CLASS_IDENTITY(TGameLevel, CV52::TWindow)

  // Set from construction to destruction of a level.
  static bool IsInGame();

  // Message 1002 resumes the music, 1001 pauses a level in play or in its
  // wind-down; the level takes the focus either way.
  bool OnMessage(CV52::TMessage* message) override;
  // The application's activation reaches the level here: a level that is
  // not paused pauses and its music stops, so it always comes back paused
  // and silent.
  bool CanAcceptFocus() override;
  virtual void OnKillFocus(CV52::TWindow* next);

  // Life cycle.
  void InitLevel();
  void CleanLevel();
  void LoadLevelSetting();
  void PrecacheAssets(int stage);
  // The level file of the current venue and level ("assets/scripts/
  // game<venue>.<level>.lua"), as log lines name it.
  CV52::str LevelFileName() const;
  // A picture the level file names under `key` that cannot be found: one
  // line naming the file, the key and the picture, once (gamelevel_pictures
  // .cpp). False for such a picture; true for one that is found or for no
  // name at all.
  bool CheckLevelPicture(const char* key, const CV52::str& picture) const;
  // The pictures the file lists without a figure that shows them at
  // loading: the highlights of every guest type and the head icons.
  void CheckListedPictures() const;
  // The seed the level's generators took.
  static uint32_t SeedGenerators();

  // The loop (run by the level's task).
  void UpdateGame();
  void HandlePlayUpdate(int elapsed);
  void HandleTimeoutUpdate(int elapsed);
  // The level end; once per level.
  void HandleOutro();
  void HandleFinishOutro();
  // After a won level that queued the upgrade dialog: the level runs again
  // only when nothing stands over it, so once the flow has run the queued
  // dialog and waits again, the dialog has come and gone without moving the
  // story on (its script failed before or after making its window). The
  // story then goes on as after a dialog closed without a pick: to the next
  // level's invitation.
  void CheckUpgradeDialogGone();
  // The next level of the venue and its invitation.
  void GoOnToNextInvitation();
  void HandleWaitingUpgradeUpdate(int elapsed);
  void HandleArcadeModeUpdate(int elapsed);
  void HandleMusicFadeUpdate();
  void UpdateBriselTalkBubble(int elapsed);
  // The dance-floor boost's end: every seated or queued visible guest waits
  // to dance, the level counts every guest done, the score becomes the
  // goal less mDancePoints for each guest so sent (their dance points bring
  // it back), and a 5000 ms wind-down to a win follows.
  void SendAllGuestsToDance();

  // Pause, resume and the planning.
  void DoPauseExt(bool showMenu);
  void DoPause() { DoPauseExt(true); }
  void Resume() override;
  void PauseAnims(bool pause);
  void SetPlayModeFromWeddingPlanning();

  // Upgrades and boosts.
  void SetUpgrade(int id);
  bool IsUpgradeAvailable(int id);
  void LoadUpgrade();
  void OpenArcadeUpgrade();
  // Spends one boost of the external identifier `id` (its part from
  // "currency" on names the boost) once a level, and only when the player
  // owns one: every guest goes dancing and the wedding ends at its goal.
  void UseBoost(CV52::str id);
  void RefreshBoostButton() override;
  bool BoostButtonAllowed();
  bool OfferFreeBoost();
  // Whether a level of the story (its venue, its index from 0) offers the
  // free boost while the player has not taken it: from the first venue's
  // seventh level on.
  static bool FreeBoostLevel(int venue, int levelIndex);

  // Cheats.
  void CheatWinLevel();
  void CheatWinExpert();
  void CheatLoseLevel();
  void CheatGoalPoints();
  void CheatExpertPoints();
  void CheatPoints();
  void ToggleRenderBoundingBoxes() { mRenderBoundingBoxes = !mRenderBoundingBoxes; }
  void FinishOutro() { mOutroFinished = true; }
  void DumpMetricsData(GameMode mode);
  // The Lua global's form: the metrics with mode 14.
  void DumpEndedMetrics();

  // HUD.
  void SpawnNotification(CV52::str text, bool fromTable);
  void ShowButton(const CV52::str& name);
  void HideButton(const CV52::str& name);
  void HidePlanningButtons();
  void RevealPlanningButtons();

  // A tap, pick-up or release a sprite of the level reports by its object
  // code: 1302, 1304, 1311 and 1312 answer the active character's AddDest
  // (0 without one); every other code answers 1.
  int OnSpriteAction(CV52::TSprite* sprite, int code);
  // The tap sound, once, when it loaded.
  void PlayGameClickSound();

  // The level's set-up made of sprite classes and sounds alone.
  void LoadGuestImgFile();
  void LoadSoundEffects();
  void LoadMusic();
  void CreateFlowers(const CV52::str& image);
  // The guest tables of the level file, in order, each with its obstacle
  // rectangle (the head table's entry is the head table's own).
  void LoadWeddingTables();
  void ChangeChairTextureAtAllTables(const CV52::str& image);
  // The planner's table, by the mood boosts, and its three glasses.
  void CreateBriselTable();
  // The planner, at her start point.
  void CreatePlanner();
  // A server of the table colour, until the level has its largest number.
  void AddWaitress(int colour);
  // The characters walk (the planner first); one that arrives runs the
  // visit of her destination and is sent on to the next.
  void UpdateWaitress(unsigned elapsed);

  // Music.
  void PlayMusic();
  void PauseMusic(bool pause);
  void StopMusic();
  void PlayFastMusic();
  void PauseFastMusic(bool pause);
  void StopFastMusic();
  // The end-of-level fireworks: three at random points, one full screen.
  void StartWinAnimation();
  // Starts a fade of the music volume (x 1000) towards `target` by `step`
  // per play tick.
  void StartMusicFade(int32_t current, int32_t target, int32_t step);

  // Read by the loop's callers and the tests.
  GameMode GetGameMode() const { return mGameMode; }
  int32_t GetLoadStage() const { return mLoadStage; }
  int32_t GetPlayTime() const { return mPlayTime; }
  int32_t GetLevelClock() const { return mLevelClock; }
  TSpecialEffectsManager& GetEffects() { return mEffects; }
  TScoreTable& GetScoreTable() { return *mScoreTable; }
  TUpdateGameLevelTask* GetUpdateTask() const { return mUpdateTask; }
  const SLevelFile& GetLevelFile() const { return mLevelFile; }
  const std::vector<CV52::str>& GetPrecached() const { return mPrecached; }
  const CV52::TTextGraphic* GetNotificationText() const { return mNotificationText.get(); }
  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

  // State (the defaults of a new level).
  int32_t mFastMusicIndex = 0;
  int32_t mTutorialStep = 0;
  STutorialHints mTutorialHints;
  std::array<std::array<CV52::str, SLevelFile::kMaxCharNames>, SLevelFile::kMaxCharRows> mCharImages;
  int32_t mArcadeUpgradesLeft = 0;
  int32_t mArcadeUpgradesTaken = 0;
  int32_t mWaitressCount = 0;
  int32_t mMaxWaitresses = 0;
  uint32_t mLastUpdateTime = 0;
  int32_t mPlayTime = 0;
  GameMode mGameMode = GM_NONE;
  bool mOutroFinished = false;
  // The level end ran: it counts the result, logs the score and cleans the
  // level once, even when the outro's window never opens over the level.
  bool mOutroStarted = false;
  // The upgrade dialog is queued and the story has not gone on yet (the
  // dialog's confirmation clears it as it moves the story on).
  bool mUpgradeDialogQueued = false;
  bool mArcade = false;
  bool mTutorialLevel = false;
  bool mGoalReached = false;
  int32_t mUser = 0;
  int32_t mPatienceBonusTime = 0, mPatiencePenaltyTime = 0, mDrinkRequestTime = 0, mMusicRequestTime = 0,
          mMatchRequestTime = 0, mCoffeeRequestTime = 0, mTissueRequestTime = 0, mRowdyRequestTime = 0;
  GameMode mModeBeforePause = GM_NONE;
  GameMode mPendingResult = GM_NONE;
  int32_t mFavorAppearTime = 0;
  int32_t mRequestAppearTime = 0, mSpecialAppearTime = 0, mTotalTime = 0;
  int32_t mMatchGameDelay = 9999999;
  int32_t mMatchGameLength = 10000;
  int32_t mSpeakerChance = 0;
  int32_t mPlannerIdleTimer = 0;
  int32_t mGuestCount = 0;
  int32_t mGuestsDone = 0;
  int32_t mTimeoutTimer = 0;
  bool mRenderBoundingBoxes = false;
  bool mFastMusicOn = false;

  // Points.
  int32_t mSeatingPoints = 0, mAppetizerPoints = 0, mDinnerPoints = 0, mCakePoints = 0, mGiftPoints = 0,
          mNewMatchPoints = 0, mSongPoints = 0, mDrinkPoints = 0, mDancePoints = 0, mPatienceUpgradeBonus = 0;

  // Settings kept from the level file.
  int32_t mGuestRequestTablePercent = 0;
  int32_t mLastRequest = 4;
  int32_t mWaitressMaxQueue = 0;
  bool mGuestsFavors = false;
  bool mUseRequestResit = false;
  bool mUseWineTable = false;
  bool mBlaster = false;
  int32_t mNumMoodBoosts = 0;
  CV52::str mChairImage;
  std::array<CV52::str, SLevelFile::kMaxHighlightImages> mGuestHighlightImages;
  CV52::str mSlowMusicFile, mFastMusicFile, mFastMusic2File;
  std::array<int32_t, kUpgradeSlots> mVenueUpgrades{};

  // Speeds, design units per second.
  std::array<float, 3> mPlannerSpeeds{};
  std::array<float, 3> mWaitressSpeeds{};
  float mWaitressSpeed = 0.0f;
  float mPlannerSpeed = 0.0f;

  // Loop state.
  int32_t mLevelClock = 0;
  int32_t mArcadeUpsetTime = 0;
  bool mTalkBubbleShown = false;
  int32_t mTalkBubbleTime = 0;
  bool mPrecacheLineWritten = false;
  bool mPlanningBonusPending = false;
  int32_t mPlanningBonusPoints = 0;
  bool mMusicFadeActive = false;
  int32_t mMusicFadeTarget = 0, mMusicFadeStep = 0, mMusicFadeCurrent = 0;
  int32_t mNotificationTime = 0;
  int32_t mDanceTimer = 0;
  bool mDanceTimerArmed = false;
  bool mBalloonSoundPlayed = false;
  std::list<int32_t> mReseatingList;
  bool mMusicStopped = false;
  bool mAnimsPaused = false;
  bool mMusicPaused = false;

  // --- Tick cost (gamelevel_preload.cpp): the loop's per-part profile and
  // the animations loaded ahead of play ---
  // Where the loop's time goes, per part; set by a measuring caller (a
  // benchmark), null in the game.
  SLevelProfile* mProfile = nullptr;
  // Loads every state animation of the level's figures (the sprites under
  // the root and the listed objects) and keeps it for the level's life, so
  // a figure that changes state during play finds its animation loaded
  // instead of reading and decoding it again. A state that does not load
  // is left to its figure's own start (which logs it).
  void PreloadStateAnimations();

  int32_t mLoadStage = 0;
  bool mPauseAllowed = true;
  bool mBoostUsed = false;

  // Every guest of the level, in file order; the list does not own them.
  std::vector<TWeddingGuest*> mGuests;
  // One guest at a time may turn rowdy.
  bool mSomeGuestIsRowdy = false;
  // The guest of mGuests on that seat; null outside the table's seats or
  // on an empty seat.
  TWeddingGuest* GetGuest(TWeddingTable* table, int seat) const;
  // The first seated bridesmaid (types 6 to 8) that is not rowdy yet,
  // table by table and seat by seat; null when there is none.
  TWeddingGuest* GetNextToBeRowdyBrideMaid() const;

  // --- Guests in the level: pop-ups, the guest update, the waiting line and
  // the dance floor (gamelevel_particles.cpp, gamelevel_guests.cpp) ---
  // The free-floating pop-ups; made with the level, shut down with it.
  std::unique_ptr<TParticleManager> mParticles;
  // One pop-up of `kind` (2 points, 5 to 15 a guest's balloon, 18 a combo
  // count, 20 a bonus) starting at `point`; with a guest it becomes the
  // guest's icon. `throttle` keeps a burst of losses to one effect.
  void AddParticle(int value, CV52::TPoint point, int kind, TWeddingGuest* guest, const CV52::str& textKey,
                   bool throttle);
  // The pop-ups and the guests' icons move on.
  void UpdateParticle(int elapsedMs);
  // The middle of the sprite's top edge, 60 design units down.
  CV52::TPoint GetTopCenterPoint(TWeddingStateAnim* sprite);
  // The request balloon of `need` over the guest; nothing for needs
  // without one.
  void ShowParticle(int need, TWeddingGuest* guest);
  // One tick of every guest, with the codes they answer applied.
  void HandleGuestUpdate(int elapsed);
  // What a guest's code does to the level: sounds, table counts, the -50
  // patience penalty; with `showParticle` the code's icon.
  void AddItem(TWeddingGuest* guest, int code, bool showParticle);
  // Issues a guest's new need.
  void DoNewItem(int need, TWeddingGuest* guest);
  // The sounds of the guests' requests; each plays once when it loaded.
  void PlayWantSwitchSound();
  void PlayBriselAlertSound();
  // The crying loops until the caller stops it; empty without the sound.
  std::shared_ptr<CV52::TSoundInstance> PlayCrySound();
  void AddChildToRootSprite(const std::shared_ptr<CV52::TSprite>& sprite);
  // The waiting line at the entrance: six places, three a row, and the
  // guests that found none in order.
  static constexpr int kWaitingSlots = 6;
  std::array<TWeddingGuest*, kWaitingSlots> mWaitingSlots{};
  std::list<TWeddingGuest*> mWaitingOverflow;
  void UpdateGuestPositionInLine(int place);
  void PutGuestInFirstValidSlot(TWeddingGuest* guest);
  void RemoveGuestFromWaitingSlot(TWeddingGuest* guest);
  // The ordinary guests of the level file, hidden and frozen, each in the
  // waiting line or its overflow. Wedding crashers come with the player's
  // input.
  void LoadWeddingGuests();
  // Every guest takes the planning's food pictures.
  void SetFoodFileForGuestsAndTable();
  // The guests that came in, in the order they did.
  std::vector<TWeddingGuest*> mActiveGuests;
  bool mGuestEntered = false;
  // Guests came in since the guest update last handed out partners for
  // the wishes: it does so once, after its loop.
  bool mGuestMatchPending = false;
  bool mLastGuestNoticeGiven = false;
  // The dance floor: six places, filled in turn, the seventh dancer taking
  // the first dancer's place.
  static constexpr int kDancePlaces = 6;
  std::array<TWeddingGuest*, kDancePlaces> mDanceFloor{};
  int32_t mDanceFloorNext = 0;
  // Every guest was sent to dance; the couple follows the last of them.
  bool mDancePhase = false;
  void AddGuestToDanceFloor(TWeddingGuest* guest);
  // The guest dances and scores mDancePoints; the couple dances after the
  // last guest.
  void SendToDance(TWeddingGuest* guest);
  void MakeAllGuestsResumeDancing();
  void MakeAllDancingGuestsStandAndLookMad();

  // --- Player input: the touch handlers, the tap routing, the seating drag,
  // the sprite actions and the arrival dispatch (gametouchhandler.cpp,
  // seatingtouchhandler.cpp, gamelevel_input.cpp, gamelevel_arrival.cpp) ---
  // Made with the level's window, the seating handler first, so the tap
  // handler (newest) is offered each touch before it.
  void CreateTouchHandlers();
  std::shared_ptr<TSeatingTouchHandler> mSeatingTouchHandler;
  std::shared_ptr<TGameTouchHandler> mGameTouchHandler;
  // The routing of a touch-down, first matching rule; true when handled.
  bool OnGameTouchDown(const CV52::TPoint& p);
  bool SeatingHitTest(const CV52::TPoint& p);
  bool OnSeatingTouchDown(const CV52::TPoint& p);
  void OnSeatingTouchMove(const CV52::TPoint& p);
  void OnSeatingTouchUp(const CV52::TPoint& p);
  // Sets the hovered chair to the first chair (table by table, seat by
  // seat) whose widened rectangle holds p; `forDrag` is the drag's form.
  void FindChairUnderPoint(const CV52::TPoint& p, bool forDrag);
  // The guests p hits, topmost first.
  void GuestsHitAt(const CV52::TPoint& p, std::vector<TWeddingGuest*>* out);
  void HandleGuestClickedAction(TWeddingGuest* guest);
  void HandleGuestMouseUpAction();
  void HandleWaitressClickedAction(TWeddingWaitress* waitress);
  // The shared handle mObjects holds for `sprite`; empty when it holds
  // none.
  std::shared_ptr<CV52::TSprite> GetSpriteRef(CV52::TSprite* sprite);
  void RemoveChildFromRootSprite(const std::shared_ptr<CV52::TSprite>& sprite);
  // The chair under the finger or the dragged guest (mDropChair), the chair
  // the held guest left (null from the line), and where it stood.
  TWeddingChair* mHoveredChair = nullptr;
  TWeddingChair* mOriginChair = nullptr;
  TWeddingGuest* mHeldGuest = nullptr;
  CV52::TVec2 mHeldGuestHome;
  // The arcade line: one flag per 64-unit column of the 960-unit width.
  static constexpr int kLineSpots = 15;
  std::array<bool, kLineSpots> mLineSpotTaken{};
  // The crashers' exit sign (none until crashers come).
  std::shared_ptr<TWeddingStateAnim> mExitSign;
  // The planner's idle gesture when mPlannerIdleTimer runs out; it starts
  // again at 5000 to 7000 ms.
  void HandleBriselUpdate(unsigned elapsed, TWeddingWaitress* planner);
  // A carried item's guest marker follows the guest after a swap.
  void UpdateItemIcon(TWeddingGuest* guest);
  // The visits an arrival runs and the planner's fixes (gamelevel_visits.cpp,
  // gamelevel_stations.cpp, gamelevel_events.cpp, gamelevel_kitchen.cpp).
  void VisitGuest(TWeddingGuest* guest, TWeddingWaitress* waitress);
  void ResolveEvent(TWeddingGuest* guest, TWeddingWaitress* planner);
  void VisitMusicTable(CV52::TSprite* table, TWeddingWaitress* character);
  void VisitDishBin(TWeddingWaitress* character);
  void VisitWineTable(TWeddingWaitress* character);
  void VisitBriselTable(TWeddingWaitress* character);
  void VisitChairTable(TWeddingWaitress* character, CV52::TSprite* chair);
  void VisitLetterFavor(TWeddingWaitress* character);
  void VisitWrappingStation(TWeddingWaitress* character);
  void FixDisasterEvent();
  void FixCakeTable();
  void FixSpeaker();
  void VisitScoreTable(CV52::TSprite* table, TWeddingWaitress* character);
  void VisitGiftTable(TWeddingWaitress* character);
  void VisitRequestItem(CV52::TSprite* item, TWeddingWaitress* character);
  // A crasher for types 19 and 20 (the first one makes the exit sign),
  // else a guest.
  std::shared_ptr<TWeddingGuest> MakeGuestOfType(int type);
  // Guests marked for removal (crashers thrown out) leave the level.
  void RemoveKickedOutGuests();

  // --- Score, goals and records (gamelevel_score.cpp) ---
  // The status panel at the top of the level; null until it is set up.
  std::shared_ptr<TStatusWidget> mStatusWidget;
  // The run of seatings that scored; an unmatched seating breaks it.
  int32_t mSeatingCombo = 0;
  bool mExpertGoalReached = false;
  // Announces the goal, then the expert goal, once each when the score
  // reaches them (in arcade only marked, with the expert sound).
  void CheckScoreForGoalAndExpertGoal();
  // One seating that scored: mSeatingPoints, or the combo's award.
  void ScoreNegativeSeatingTimeOut(TWeddingGuest* guest);
  // min(combo, 10) x points, with the combo count and the award shown.
  void AddPointsForSeatingCombo(int points, TWeddingGuest* guest);
  // 1, -1 or 0: how `neighbour` counts against `guest`'s seating wish.
  int GetNumMatchesForGuestNextToAnotherGuest(TWeddingGuest* guest, TWeddingGuest* neighbour);
  // The stored best and the expert flag of the level (story only).
  void UpdateLevelScore();
  // The stored bests up to the current level, with the following one.
  int GetTotalScore(bool withNext);
  // The medal items earned, for the score service.
  CV52::str CreateMedalsStr();
  // Points to the head table and the status panel together.
  void AddLevelScore(int points);
  // The score set outright, on the head table and the status panel alike;
  // the head table's losses to the couple's happiness are not repeated.
  void SetLevelScore(int score);
  // A new status panel on the root, showing the level counted from 1, the
  // pass score as its goal and the expert score kept for later.
  void SetUpStatusPanel(int expertScore, int passScore);

  // --- The seating puzzle (gamelevel_seating.cpp) ---
  // Judges a guest just seated at `table`: matched and scored, unmatched
  // and angry, or waiting for neighbours; then its waiting neighbours and
  // their reseat requests.
  void CheckIndividualMatch(TWeddingTable* table, TWeddingGuest* guest);
  // Judges a reseat request; a wrong drop by the player ends it without
  // points, a check because a neighbour changed leaves it open.
  void CheckNewMatch(TWeddingGuest* guest, bool fromPlayer);
  // A seat beside a liked guest, else another table; false only without
  // tables.
  bool AssignReseatRequest(TWeddingGuest* guest);
  // Marks one seated guest of `guestKind` (-1: any) that can be reseated.
  void TriggerReseatingRequest(int guestKind);
  // The seated guest is done waiting: `nextNeed` comes next.
  void SettleSeatedGuest(TWeddingGuest* guest, int nextNeed);
  // The points of a matched seating: shown alone at combo 1, as a combo after.
  void ScoreSeatingMatch(int points, TWeddingGuest* guest);

  // --- The head table and the couple at loading (gamelevel_couple.cpp) ---
  // The head table on the root with the planning's picture, its goals,
  // largest happiness and time, at (620, 170) bottom centre, with its
  // obstacle rectangle; then the couple.
  void SetUpHeadTable(const SLevelSetting& setting);
  // The couple's looks from the profile ("FutureBride", "FutureGroom").
  void PickBrideAndGroom();
  // The level file's head-table entry: the head table laid out as a guest
  // table, listed with the guest tables.
  void LoadBridalTable(const SLevelTableEntry& entry);
  // The four-seat head table's picture: a file picture naming a four-seat
  // head table wins, the default head picture has its own, any other gets
  // "_x4".
  static CV52::str BridalTableImage(const CV52::str& planned, const CV52::str& fileImage);
  // With guest seats at the head table: the gift table and the couple's
  // part of the level file.
  void SetUpCoupleAsGuests();
  // The planning bonus: 100 points a correct pick, shown by the play tick.
  void AddWeddingPlanningPoints(int correctChoices);
  // Each guest come in but not seated gets a partner for its wish: the
  // first guest in file order of the wanted (or liked) type.
  void LoadGuestMatch();
  // A touch in the zone of an upset bride, or on her event's icon, calls
  // the planner to her; the touch goes on.
  void CheckBrideZone(const CV52::TPoint& p);
  // A touch on the couple's open request, or in the head table's zone
  // (the gift table's when there is one); true when taken.
  bool OnHeadTableTouch(const CV52::TPoint& p);
  std::shared_ptr<TDishBin> mGiftTable;

  // --- Drawing and depth order (gamelevel_draw.cpp) ---
  static constexpr int kFirstDepthLayer = 506;
  static constexpr int kDepthLayerStep = 50;
  static constexpr int kStatusPanelLayer = 505;
  static constexpr int kHeldGuestLayer = 10517;
  // One frame: the last-guest sign, the scene, the rising notification
  // (all but while loading), the effects and, when switched on, the
  // outlines of the tappable areas.
  void Draw() override;
  // Re-sorts mDepthSprites; when forced or when the order changed, gives
  // them the layers 506, 556, ... in that order. The guests' icons follow
  // their guests either way.
  void ResetAllDepth(bool force);
  bool GetRenderBoundingBoxes() const { return mRenderBoundingBoxes; }
  const TPickingManager& GetPickingManager() const { return mPicking; }
  const SDepthSorter& GetDepthSorter() const { return mDepthSorter; }

  // --- The hint box, the loading box, the menu and the planner's opening
  // talk bubble (gamelevel_talkbubble.cpp) ---
  // The hint box of tutorials and notes (layer 10516) and the menu (layer
  // 0), made with the level; the loading box (layer 0), shown while the
  // level loads and stepped one frame each loading update.
  std::shared_ptr<THintBox> mHintBox;
  std::shared_ptr<TSMenu> mMenu;
  std::shared_ptr<TLoadingBox> mLoadingBox;
  // The planner's talk bubble (layer 10517) and the picture in it, shown
  // once loading ends; play stands still while mTalkBubbleShown.
  std::shared_ptr<THintBox> mTalkBubble;
  std::shared_ptr<TWeddingSprite> mTalkBubbleImage;
  void MakeHintBoxAndMenu();
  // The loading box over the whole screen, its display started.
  void MakeLoadingBox();
  // The hint box's picture and text area, the box on the root sprite.
  void SetUpHintBox();
  // The menu on the root sprite, at its place at the top right.
  void PlaceMenu();
  // A tutorial level whose hint-box step is 0 shows "tutorialIntro".
  void ShowTutorialIntroHint();
  // The bubble, hidden, with the level's picture ("specialIntroImage%d.%d")
  // when the string table names one.
  void CreateBriselTalkBubble();
  // The level's note ("noteText%d.%d", "arcadeNoteText%d" in arcade) in the
  // bubble, shown; play stands still from now on.
  void ShowBriselTalkBubble();
  // The bubble hidden and play going on; by a tap or after 12 s.
  void CloseBriselTalkBubble();
  // The older hint-box tutorial after a sprite action: step 27 and a tap
  // on the planner show the hint of step 27 and move to step 28; step 30
  // moves the hint box away and ends that tutorial.
  void HandleHintBoxTutorial(CV52::TSprite* sprite);
  // The sprite actions themselves (OnSpriteAction adds the tutorial's step).
  int DispatchSpriteAction(CV52::TSprite* sprite, int code);

  // --- The planner's events (briseleventmanager.cpp, briselevent_level.cpp) ---
  TBriselEventManager mBriselEvents;
  // The level file's scripted events, each with its effect and delay.
  void LoadDynamicBriselEvents();
  // An event's penalty fell due: the guest holding its key spreads her
  // rowdiness.
  void OnBriselEventPenaltyTime(int eventKey);
  void CountLevelMetric(const CV52::str& name);

  // --- The love match, the disaster, the speaker, the dance-floor sounds,
  // the mood-boost meter and the love potion (gamelevel_lovematch.cpp,
  // gamelevel_events.cpp) ---
  // Made with the level; its options at stage 4, its states at stage 6.
  std::shared_ptr<TDisasterEvent> mDisasterEvent;
  void MakeDisasterEvent();
  void SetDisasterOptions();
  void LoadDisasterStates();
  // The pair of the love-match game (none while no game runs), the needs
  // they had when the game was accepted, and the hearts over them.
  TWeddingGuest* mLoveGuest1 = nullptr;
  TWeddingGuest* mLoveGuest2 = nullptr;
  int32_t mLoveNeed1 = 0, mLoveNeed2 = 0;
  std::shared_ptr<TMovingParticle> mLoveHeart1, mLoveHeart2;
  int32_t mLoveIdleTime = 0, mLoveGameTime = 0;
  bool mLoveGameAccepted = false;
  // Picks a woman (kinds 9 to 14) and a man (kinds 0 to 8) who sit eating,
  // never neighbours at one table, and shows them in the planner's balloon.
  void PrepareLovesickGame();
  void HandleLoveStuffUpdate(int elapsed);
  // The player tapped the planner while a pair is offered: hearts over both
  // for the game's length, and both want to sit together.
  void StartLoveHearts();
  // Judges the pair after `guest` was seated: side by side they are a
  // match, stored for the next wedding, and the game ends for the level.
  void CheckLoveMatch(TWeddingGuest* guest);
  void HandleDisasterEventUpdate(int elapsed);
  // From the tutorial: pigeons on the next update; a couple's request.
  void StartDisasterEvent();
  void StartCoupleRequest(int who, int need);
  // While the music plays: one dancing sound every 30 s, the other every
  // 54 s.
  int32_t mDanceSoundTime1 = 0, mDanceSoundTime2 = 0;
  void HandlePeriodicAmbientDancingSoundEffectsUpdate(int elapsed);
  // The meter fills over 60 s in seven frames; a tap on the full meter
  // spends it on every seated guest's patience.
  static constexpr int32_t kBoostMeterFull = 60000;
  bool mBoostMeterActive = false;
  int32_t mBoostMeterTime = 0;
  void UpdateBoostMeter(int elapsed);
  void UseBriselMoodBoostMeter();
  // The tap routing's meter, event icons, disaster, cake and speaker
  // steps; false when the tap goes on to the guests.
  bool OnEventTouchDown(const CV52::TPoint& p);
  // The planner's tap on a guest's problem (animation state 7); false when
  // the guest shows none.
  bool SendPlannerToGuestEvent(TWeddingGuest* guest);
  void setOtherRowdyBrideMaidDestination();
  void HandleGuestEventAction(TWeddingGuest* guest);
  void HandleLovePotionAction();
  void EnablePotion(bool on);
  bool IsPotionShown() const;
  void HandleRemoveDisasterEventAction(TDisasterEvent* disaster);
  // The speaker blows when the first guests dance, at most once a level
  // and never after a boost.
  void BlowSpeaker();
  // UseBoost's fixes: the scripted events, the disaster and the speaker.
  void FixEventsByBoost();
  // The planner at a scripted event's object: fixed; false for any other
  // object.
  bool FixScriptedEventOnArrival(CV52::TSprite* sprite, TWeddingWaitress* character);

  // --- The tutorial (tutorialmanager.cpp, tutorialmanager_lua.cpp) ---
  // Made with the level, which reports its events to it and asks its
  // switches; it enters its first state again when the level loads.
  TTutorialManager mTutorial;

  // --- Stations: the disc jockey's table, the wrapping station and its
  // favours, the guest book (gamelevel_stations.cpp) ---
  // Made with the level; placed at stage 8.
  std::shared_ptr<TMusicTable> mMusicTable;
  std::shared_ptr<TGuestBook> mGuestBook;
  // Only in a level whose guests get favours, beside the planner's table.
  std::shared_ptr<TWrappingStation> mWrappingStation;
  void MakeStations();
  // The DJ table added, listed and in the depth order; the guest book,
  // showing mLastRequest items, at (0, 470).
  void PlaceMusicTableAndGuestBook();
  // The planner's table of a level with favours, its obstacle, and the
  // wrapping station on it.
  void CreateFavourTable();
  // The tap routing's DJ table (only the server is sent there) and the
  // planner's table with the wrapping station on it; true when p hits one.
  bool OnMusicTableTouch(const CV52::TPoint& p);
  bool OnPlannerTableTouch(const CV52::TPoint& p);
  // The planner goes for the waiting card, or back to the station with
  // the favours she carries; otherwise nothing.
  void HandleWrappingStationClickAction(TWrappingStation* station);

  // --- The kitchen: the food counter, the queue of courses the chef cooks
  // for it, and the server taking a plate (gamelevel_kitchen.cpp) ---
  // A course ordered from the chef and the time it still cooks.
  struct QueueItem {
    CourseEnum mCourse = kCourseNone;
    int32_t mTimeLeft = 0;
  };
  // Made at stage 6; its stacks take their pictures with the food files.
  std::shared_ptr<TItemTable> mItemTable;
  // The first item cooks; the others wait their turn.
  std::deque<QueueItem> mQueue;
  // The counter with its menu (the plate upgrades 9 and 10), and one
  // course ordered for each of its plate places.
  void CreateFoodCounter();
  // The three stacks' rectangles join the obstacles.
  void AddFoodCounterObstacles();
  // Cooks in 2000 ms, 1000 with one of the chef upgrades 6 and 30, 500
  // with both.
  void AddQueueItem(CourseEnum course);
  // The chef cooks while the queue holds a course and idles when it is
  // empty; at most one course reaches the counter per tick.
  void UpdateQueueItem(int elapsed);
  // The tap routing's test for the counter: p in its sprite rectangle.
  bool HitsFoodCounter(const CV52::TPoint& p);

  // --- Deliveries and visits: the carried items, their points and the
  // delivery combo, the visits an arrival runs, the planner's fixes and
  // her champagne (gamelevel_visits.cpp) ---
  // The kinds of a carried item (its object type).
  enum EItemKind : int32_t {
    kItemAppetizer = 1,
    kItemDinner = 2,
    kItemCake = 3,
    kItemGift = 4,
    kItemSongList = 6,
    kItemDrink = 7,
    kItemFavourCard = 10,
  };
  // Every fix by the planner pays this; a dumped dish costs kDumpPenalty.
  static constexpr int32_t kFixPoints = 100;
  static constexpr int32_t kDumpPenalty = 50;
  // The kind of the last course or gift delivered and the run of that
  // kind; drinks leave both alone.
  int32_t mComboKind = 0;
  int32_t mComboCount = 0;
  // Counts a delivery of `kind` (1 to 4) into the run; answers the run.
  int UpdateDeliveryCombo(int kind);
  // The gifts in the character's hands delivered at the head table or the
  // gift table, their pop-ups about `at`.
  void DeliverGifts(TWeddingWaitress* character, CV52::TPoint at);
  // A kind-20 "scoreFix" pop-up at `at` and the fix's points scored.
  void ScoreFix(CV52::TPoint at);
  // Every guest neither seated nor dancing gains a patience level.
  void MoodBoost();

 private:
  void DrawPickingRects();
  // Made with the level, so its lengths follow the device scale the level
  // was made under.
  SDepthSorter mDepthSorter;
  std::vector<CV52::TSprite*> mDepthScratch;
  TPickingManager mPicking;

 public:

 private:
  void RegisterLuaGlobals();
  void SetButtonFlags(const CV52::str& name, bool shown);
  void RunLua(const CV52::str& text);
  // The Lua text that queues a dialog at the screen flow's next command.
  static CV52::str QueueDialogText(const CV52::str& script, const CV52::str& body, const CV52::str& title,
                                   const CV52::str& name);
  void StartPlayTimer();
  void PausePlayTimer();
  // The end of a level by cheat: the wind-down of 100 ms to `result`.
  void EndByCheat(GameMode result);
  void AddCheatPoints(int32_t points);
  int32_t CurrentVenue() const;
  int32_t CurrentLevel() const;

  CV52::TLiveness mLiveness;
  TSpecialEffectsManager mEffects;
  TMetricsManager_BW mLevelMetrics;
  // Made with the level, so every part of it can reach the head table.
  std::shared_ptr<TScoreTable> mScoreTable = TScoreTable::Create(5);
  SLevelFile mLevelFile;
  CV52::TAssetMap mAssets;
  // The names PrecacheAssets asked for, in order.
  std::vector<CV52::str> mPrecached;
  // Adds `sprite` to the root, lists it in mObjects and, when `sorted`,
  // in the depth order.
  void AddObject(const std::shared_ptr<CV52::TSprite>& sprite, bool sorted);
  // A bin-like prop (the dish bin, the wine table): added, listed, its
  // check mark over its middle.
  std::shared_ptr<TDishBin> MakeBin(int layer, const CV52::str& image, int type);
  // A position in design units as device pixels with the device padding.
  static float DeviceX(float x);
  static float DeviceY(float y);

 public:
  // Sprites and sounds of the level.
  std::shared_ptr<TWeddingSprite> mRootSprite;
  std::shared_ptr<TWeddingSprite> mChair1Icon, mChair2Icon, mLovePotion, mTutorialPointer;
  std::shared_ptr<TWeddingSprite> mLastGuestSign;
  std::shared_ptr<TWeddingStateAnim> mChef, mFire, mHeartBurst1, mHeartBurst2;
  std::shared_ptr<TWeddingAnimSprite> mBoostMeter;
  std::vector<std::shared_ptr<CV52::TSprite>> mObjects;
  std::vector<CV52::TSprite*> mDepthSprites;
  // The floor's furniture and its characters, in the order the stages
  // build them.
  std::vector<std::shared_ptr<TWeddingTable>> mTables;
  std::vector<CV52::TRect> mObstacleRects;
  std::shared_ptr<TDishBin> mDishBin, mWineTable, mBriselTable;
  std::shared_ptr<TCakeTable> mCakeTable;
  std::array<std::shared_ptr<TWeddingSprite>, 3> mChampagneGlasses;
  std::shared_ptr<TWeddingWaitress> mPlanner;
  // The planner first, then the servers.
  std::vector<std::shared_ptr<TWeddingWaitress>> mWaitresses;
  std::shared_ptr<TWeddingWaitress> mActiveWaitress;
  std::array<std::shared_ptr<CV52::TSound>, kSoundCount> mSoundEffects;
  std::shared_ptr<CV52::TSound> mSlowMusic, mFastMusic1, mFastMusic2, mMarchSting;
  // Where the last win animation started its three bursts.
  std::array<CV52::TVec2, 3> mLastWinBursts{};

 private:
  std::unique_ptr<CV52::TTextGraphic> mLastGuestText;
  std::unique_ptr<CV52::TTextGraphic> mNotificationText;
  TUpdateGameLevelTask* mUpdateTask = nullptr;
  uint32_t mLoadStartTime = 0;
  int32_t mDeviceWidth = 0;
  int32_t mDeviceHeight = 0;
};
