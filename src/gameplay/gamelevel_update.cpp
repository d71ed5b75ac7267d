// TGameLevel's staged loading and its 20 ms tick: the modes, the play tick
// in its fixed order, the wind-down, the level end and the hand-over.
#include <algorithm>

#include "app/gamemetrics/metricsmanager_bw.h"
#include "app/gameshellstate.h"
#include "app/settings.h"
#include "compat/cv40/animated_texture40.h"
#include "compat/cv40/shims.h"
#include "base/debug.h"
#include "core/game_state.h"
#include "core/prefs.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "gameplay/caketable.h"
#include "gameplay/dishbin.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/hintbox.h"
#include "gameplay/levelprofile.h"
#include "gameplay/loadingbox.h"
#include "gameplay/lookups.h"
#include "gameplay/planningselections.h"
#include "gameplay/unit.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingwaitress.h"
#include "gameplay/wrappingstation.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// Carries a level from loading to the next screen through one state, mGameMode, on which
// UpdateGame branches each tick. During loading, LoadLevelSetting runs one numbered stage per
// call, and later stages use what earlier ones stored. HandlePlayUpdate then moves the game until
// the guests are done, leaves the outcome in mPendingResult and passes control to
// HandleTimeoutUpdate, which turns that outcome into the mode; an arcade loss skips this
// wind-down. After that HandleOutro does its work once, and HandleFinishOutro or
// CheckUpgradeDialogGone picks the next screen.
constexpr const char* kHudButtons[] = {"pause", "gameplayboostsmenubutton", "boostCountImage", "boostGlow",
                                       "boostArrow"};

constexpr const char* kPrecachedAssets[] = {
    "fx/fx_kiss.lua",
    "fx/fx_small_point_explosion.lua",
    "fx/fx_medium_point_explosion.lua",
    "fx/fx_normal_point_explosion.lua",
    "fx/fx_guest_ready_to_dance.lua",
    "fx/fx_upgrade.lua",
    "fx/pfx_kisses.lua",
    "fx/pfx_sparkle.lua",
    "fx/pfx_sparkle_medium.lua",
    "fx/pfx_flash_small.lua",
    "fx/pfx_flash_medium.lua",
    "fx/pfx_stars_small.lua",
    "fx/pfx_stars_medium.lua",
    "fx/pfx_stars_large.lua",
    "fx/pfx_confetti_small.lua",
    "fx/flash",
    "fx/star",
    "fx/heart",
    "fx/heart2",
    "fx/pedal",
    "ui/cross?mipmap",
};

// The dish bin and the wine table are both TDishBin objects, so the type number is what tells them
// apart.
constexpr int32_t kDishBinType = 1311;
constexpr int32_t kWineTableType = 1312;

}  // namespace

// ---------------------------------------------------------------- loading

std::shared_ptr<TDishBin> TGameLevel::MakeBin(int layer, const str& image, int type) {
  auto bin = TDishBin::Create(layer);
  bin->mLevel = this;
  AddObject(bin, false);
  // The picture has to be loaded before the checkmark is placed, since its position is half the
  // sprite's size: a bin of 120 by 80 gets it at 60, 40.
  bin->LoadDishBin(image);
  bin->SetType(type);
  bin->SetCheckmarkPos(bin->GetSpriteWidth() / 2, bin->GetSpriteHeight() / 2, 8);
  return bin;
}

void TGameLevel::PrecacheAssets(int stage) {
  if (stage != 0) return;
  for (const char* name : kPrecachedAssets) {
    mPrecached.push_back(str(name));
    mAssets.AddAsset(str(name), nullptr, false);
  }
}

void TGameLevel::LoadLevelSetting() {
  // Runs a single stage and returns, so UpdateGame can advance the loading box between stages.
  // From 10 on, loading is complete and further calls do nothing.
  if (mLoadStage >= 10) return;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  const int32_t venue = CurrentVenue();
  const int32_t level = CurrentLevel();
  switch (mLoadStage) {
    case 0:
      mLoadStartTime = PlatformTime();
      if (wm) wm->SetFocus(this);
      mWaitressCount = 0;
      mMaxWaitresses = 1;
      mGoalReached = false;
      mTutorial.Restart();
      mLevelClock = 0;
      mArcadeUpsetTime = 0;
      break;
    case 1: {
      // The file defined its globals before the level was made: one reading
      // gives every stage the same records, and each refusal is logged once.
      CV52::TWindowScript* script = wm ? wm->GetScript() : nullptr;
      const TLevelFileReader reader(LevelFileName(), venue);
      if (script) mLevelFile = reader.Read(script->GetOwnState());
      LoadGuestImgFile();
      CV52::jxWriteDbgVerbose(str("Precaching assets - stage 0."));
      PrecacheAssets(0);
      break;
    }
    case 2:
      // The speed tables come from mLevelFile, which stage 1 filled. Entry 0 is the speed the
      // level starts with.
      mWaitressSpeeds = mLevelFile.mBasic.mWaitressSpeeds;
      mPlannerSpeeds = mLevelFile.mBasic.mPlannerSpeeds;
      mWaitressSpeed = mWaitressSpeeds[0];
      mPlannerSpeed = mPlannerSpeeds[0];
      break;
    case 3: {
      mTutorialLevel = mLevelFile.mSetting.mTutorial;
      TSettings* settings = TSettings::GetInstance();
      // The user is stored here because the preferences written in stage 4 and in HandleOutro are
      // filed under it.
      mUser = settings ? settings->GetCurrentUser() : 0;
      mArcade = mLevelFile.mSetting.mArcade;
      StartPlayTimer();
      // The level's number across the venues, the first level of the first
      // venue being 1, as the level end reports it too.
      const int32_t number = settings ? settings->GetCurrentLevelGlobal() : 1;
      mLevelMetrics.Init(str("scripts/storylevelcomplete_metrics.lua"));
      mLevelMetrics.SetValue(str("LevelNumber"), number, false);
      mLevelMetrics.SetValue(str("PlayTime"), 0.0f, false);
      // HandleOutro later replaces this 2 with 0, for a win and a loss alike.
      mLevelMetrics.SetValue(str("EndState"), 2, false);
      // The counters are set to zero before Start, so the increments made during play begin from a
      // known value.
      for (const char* key : {"PointsEarned", "ExpertAchived", "PlanningCorrectChoices", "TotalGuests",
                              "GuestPenaltiesSuffered", "ReSeatingRequestsGenerated", "ReSeatingMatchesMade",
                              "SeatingMatchesMade", "BriselEventsGenerated", "BriselEventsCompleted"})
        mLevelMetrics.SetValue(str(key), 0, false);
      if (TMetricsManager_BW* metrics = TMetricsManager_BW::GetInstance()) {
        const str latest("LatestLevelStory");
        // Taking the larger number keeps a replay from lowering the record: with 14 stored,
        // replaying level 6 leaves 14.
        metrics->SetValue(latest, std::max(metrics->GetIntValue(latest), number), false);
      }
      mLevelMetrics.Start();
      LoadSoundEffects();
      break;
    }
    case 4: {
      const SLevelSetting& s = mLevelFile.mSetting;
      LoadMusic();
      mRequestAppearTime = s.mRequestAppearTime;
      mSpecialAppearTime = s.mSpecialAppearTime;
      mTotalTime = s.mTotalTime;
      mMatchGameDelay = s.mMatchGameDelay;
      mMatchGameLength = s.mMatchGameLength;
      for (auto* burst : {&mHeartBurst1, &mHeartBurst2}) {
        *burst = TWeddingStateAnim::Create(10506);
        (*burst)->AddState(str("images/heartburst"));
        (*burst)->SetVisible(false);
        if (mRootSprite) mRootSprite->AddChild(*burst);
      }
      SetDisasterOptions();
      // The cake table is created here because its options come from the settings at hand, but it
      // joins the sprite tree only in stage 6.
      mCakeTable = TCakeTable::Create(6);
      mCakeTable->mLevel = this;
      mCakeTable->SetOptions(s.mCakeTipDelay, s.mCakeTipChance, this);
      mSpeakerChance = s.mSpeakerChance;
      mPatienceBonusTime = s.mPatienceBonusTime;
      mPatiencePenaltyTime = s.mPatiencePenaltyTime;
      mMusicRequestTime = s.mMusicRequestTime;
      mDrinkRequestTime = s.mDrinkRequestTime;
      mMatchRequestTime = s.mMatchRequestTime;
      mCoffeeRequestTime = s.mCoffeeRequestTime;
      mTissueRequestTime = s.mTissueRequestTime;
      mRowdyRequestTime = s.mRowdyRequestTime;
      mLastRequest = s.mLastRequest;
      mFavorAppearTime = s.mFavorAppearTime;
      mBlaster = s.mBlaster;
      mGuestsFavors = s.mGuestsFavors;
      mGuestRequestTablePercent = s.mGuestRequestTablePercent;
      // These points are fixed here, not read from the level file. The seating code multiplies
      // mSeatingPoints by the number of matches, so two matches pass 60, and each delivered song
      // request earns mSongPoints.
      mDancePoints = 20;
      mSeatingPoints = 30;
      mAppetizerPoints = 20;
      mDinnerPoints = 20;
      mCakePoints = 20;
      mGiftPoints = 10;
      mNewMatchPoints = 100;
      mSongPoints = 200;
      mDrinkPoints = 200;
      if (CV52::TPrefsBase* prefs = Prefs()) prefs->SetInt(str("endless"), 0, mUser, true);
      LoadUpgrade();
      break;
    }
    case 5: {
      const SLevelSetting& s = mLevelFile.mSetting;
      SetUpStatusPanel(s.mHighScore, s.mPassScore);
      SetUpHeadTable(s);
      mWaitressMaxQueue = s.mWaitressMaxQueue;
      // Fills every slot whatever the length of the file's list: with two names, slot 2 and those
      // after it become empty strings, and surplus names are ignored.
      for (size_t i = 0; i < mGuestHighlightImages.size(); ++i)
        mGuestHighlightImages[i] = i < mLevelFile.mGuestHighlightImages.size() ? mLevelFile.mGuestHighlightImages[i] : str();
      CheckListedPictures();
      break;
    }
    case 6:
      // Everything is silenced before the slow music starts; the other way round, the new music
      // would be stopped too.
      SGameShellState::KillAllSounds();
      if (mSlowMusic) mSlowMusic->Play(true, 0);
      LoadDisasterStates();
      mChair1Icon->mTexture = CV52::TTexture::Get(str("ui/chair1Icon"));
      mChair2Icon->mTexture = CV52::TTexture::Get(str("ui/chair2Icon"));
      mChef = TWeddingStateAnim::Create(4);
      // The idle state is added first, and the calls to PlayStateInfinite(0) here and at the end
      // of play count on that order.
      mChef->AddState(str("characters/chef/cheftolvar_idle.xml"));
      mChef->AddState(str("characters/chef/cheftolvar_cooking.xml"));
      mChef->mFrameTime = 50;
      mChef->PlayStateInfinite(0);
      AddObject(mChef, false);
      mChef->SetSpritePos(DeviceX(940), DeviceY(192), -1);
      CreateFoodCounter();
      mDishBin = MakeBin(5, str("tables/dishbin"), kDishBinType);
      mDishBin->SetSpritePos(DeviceX(890), DeviceY(290), -1);
      mUseWineTable = mLevelFile.mUseWineTable;
      if (mUseWineTable) {
        mWineTable = MakeBin(6, str("tables/winetable"), kWineTableType);
        // Aligned by the right edge: the sprite's width is subtracted from 976 units, so a wider
        // picture grows to the left. The device's padding is then added.
        mWineTable->SetSpritePos(static_cast<float>(TUnit(976) - mWineTable->GetSpriteWidth()) +
                                     static_cast<float>(CV52::THandheldPlatform::GetDevicePaddingX()),
                                 DeviceY(400), -1);
      }
      if (mRootSprite) mRootSprite->AddChild(mCakeTable);
      mCakeTable->SetSpritePos(DeviceX(480), DeviceY(122), -1);
      if (mHintBox) mHintBox->SetVisible(false);
      PlaceMenu();
      mArcadeUpgradesLeft = 0;
      mArcadeUpgradesTaken = 0;
      mNumMoodBoosts = mLevelFile.mNumMoodBoosts;
      mUseRequestResit = mLevelFile.RequestResitAllowed();
      break;
    case 7:
      mChairImage = mLevelFile.mSetting.mChairImage;
      // Either chair upgrade overrides the level's own picture, so that picture is checked only
      // when it will be used.
      if (IsUpgradeAvailable(5) || IsUpgradeAvailable(19))
        mChairImage = str("tables/chair_upgrade");
      else
        CheckLevelPicture("chair_image", mChairImage);
      // The head table's gift table and the guests join here once they are
      // built.
      mWaitingSlots.fill(nullptr);
      if (mLevelFile.mObjects.mPresent) LoadWeddingTables();
      if (mLevelFile.mObjects.mPresent) SetUpCoupleAsGuests();
      if (mLevelFile.mObjects.mPresent) LoadWeddingGuests();
      // The list is flat and its order matters: a due time followed by a guest type, pair after
      // pair, as HandlePlayUpdate takes them off the front.
      if (mLevelFile.mObjects.mPresent)
        mReseatingList.insert(mReseatingList.end(), mLevelFile.mObjects.mReseatingList.begin(),
                              mLevelFile.mObjects.mReseatingList.end());
      break;
    case 8:
      // The food counter's rectangles and the planner's talk bubble join
      // here as their classes are built.
      LoadDynamicBriselEvents();
      AddFoodCounterObstacles();
      CreateBriselTable();
      CreatePlanner();
      // The planner must exist by now, as the tutorial is given the object CreatePlanner made.
      mTutorial.SetBrisel(mPlanner);
      CreateBriselTalkBubble();
      // Showing the bubble during loading means the first play ticks find mTalkBubbleShown set and
      // hold the game back.
      ShowBriselTalkBubble();
      AddWaitress(TWeddingWaitress::kServerColour);
      if (!mWaitresses.empty()) mActiveWaitress = mWaitresses.back();
      mFire = TWeddingStateAnim::Create(10514);
      mFire->AddState(str("problems/fire/fire.xml"));
      AddObject(mFire, false);
      mFire->mFrameTime = 50;
      mFire->SetSpritePos(DeviceX(860), DeviceY(620), -1);
      mFire->SetVisible(false);
      mFire->PlayState(0, 1);
      // mDepthSprites holds plain pointers, so mFire must keep its sprite alive for as long as the
      // entry stays in the list.
      mDepthSprites.push_back(mFire.get());
      PlaceMusicTableAndGuestBook();
      if (mBlaster) {
        mBoostMeter = TWeddingAnimSprite::Create(10513);
        mBoostMeter->SetVisible(true);
        mBoostMeter->SetTexture(CV40::TAnimatedTexture40::Get(str("objects/boostmeter"), str(), str()));
        mBoostMeter->SetCurrentFrame(0);
        mBoostMeterActive = true;
        mBoostMeter->SetSpritePos(DeviceX(150), DeviceY(470), -1);
        if (mRootSprite) mRootSprite->AddChild(mBoostMeter);
        mDepthSprites.push_back(mBoostMeter.get());
      }
      mLovePotion->mTexture = CV52::TTexture::Get(str("images/lovepotion"));
      ShowTutorialIntroHint();
      // Restarts the tick's clock after this stage's loading work, so the time spent here is not
      // counted as elapsed on the next tick.
      mLastUpdateTime = PlatformTime();
      ResetAllDepth(false);
      CV52::jxWriteDbgVerbose(str::getFormatted("Load time: %d", static_cast<int>(PlatformTime() - mLoadStartTime)));
      break;
    case 9:
      ShowButton(str("pause"));
      if (TLevelFileReader::BoostButtonsShown(venue, level)) {
        ShowButton(str("gameplayboostsmenubutton"));
        ShowButton(str("boostCountImage"));
        RefreshBoostButton();
      }
      // All planning results depend on this object. Without it the level runs with no flowers,
      // planning points, food file or chosen cake from here.
      if (TPlanningSelections* planning = TPlanningSelections::GetInstance()) {
        CreateFlowers(planning->mFlowersImage);
        AddWeddingPlanningPoints(planning->mCorrectChoices);
        SetFoodFileForGuestsAndTable();
        if (mCakeTable) mCakeTable->SetCake(planning->mCakeImage);
      }
      SetPlayModeFromWeddingPlanning();
      PreloadStateAnimations();
      if (mRootSprite) mRootSprite->SetVisible(true);
      if (mLoadingBox) mLoadingBox->SetVisible(false);
      mLoadStage = 10;
      return;
    default:
      break;
  }
  ++mLoadStage;
}

// ---------------------------------------------------------------- the tick

void TGameLevel::UpdateGame() {
  // 1.
  if (mGameMode == GM_ENDED) return;
  TLevelProfileLaps laps(mProfile);
  // 2. The clock: compared unsigned, so a step back also counts 250.
  const uint32_t now = PlatformTime();
  int32_t delta = 0;
  // On the first tick there is no earlier time to compare with, so delta stays 0.
  if (mLastUpdateTime != 0) {
    // Unsigned subtraction also survives the 32-bit counter wrapping: from 4294967290 to 10 it
    // gives 16.
    const uint32_t diff = now - mLastUpdateTime;
    delta = static_cast<int32_t>(std::min<uint32_t>(diff, kMaxDelta));
  }
  mPlayTime += delta;
  mLastUpdateTime = now;
  // 3.
  // The names every tick passes, made once: a name made from its text
  // allocates.
  static const str sArcadePlayTime("ArcadeModePlayTime"), sStoryPlayTime("StoryModePlayTime"),
      sArcadeSessionTime("ArcadeModeSessionTime"), sStorySessionTime("StoryModeSessionTime"), sPlayTime("PlayTime");
  if (TMetricsManager_BW* metrics = TMetricsManager_BW::GetInstance()) {
    const float seconds = static_cast<float>(delta) / 1000.0f;
    metrics->IncrementValue(mArcade ? sArcadePlayTime : sStoryPlayTime, seconds);
    metrics->IncrementValue(mArcade ? sArcadeSessionTime : sStorySessionTime, seconds);
  }
  mLevelMetrics.IncrementValue(sPlayTime, static_cast<float>(delta) / 1000.0f);
  laps.Mark(SLevelProfile::kLoop);
  // Remembered before the switch, because HandlePlayUpdate may change mGameMode and the lap below
  // must still know which kind of tick this was.
  const bool playTick = mGameMode == GM_PLAY;
  // 4.
  switch (mGameMode) {
    case GM_PLAY:
      HandlePlayUpdate(delta);
      break;
    case GM_WON:
    case GM_LOST:
      // The order counts: a closed outro is handled first, then a pending upgrade dialog is
      // watched. HandleOutro comes last and returns at once after its first run.
      if (mOutroFinished)
        HandleFinishOutro();
      else if (mUpgradeDialogQueued)
        CheckUpgradeDialogGone();
      else
        HandleOutro();
      break;
    case GM_TIMEOUT:
      HandleTimeoutUpdate(delta);
      break;
    case GM_LOADING:
      // The buttons are hidden before LoadLevelSetting on each loading tick, so those that stage 9
      // shows stay visible: the mode changes to play in the same tick.
      for (const char* name : kHudButtons) HideButton(str(name));
      LoadLevelSetting();
      if (mLoadingBox) mLoadingBox->NextFrame();
      if (mLoadStage >= 10) mGameMode = GM_PLAY;
      break;
    case GM_WAITING_UPGRADE:
      HandleWaitingUpgradeUpdate(delta);
      break;
    default:
      break;
  }
  // The play tick marked its own parts.
  if (playTick)
    laps.Skip();
  else
    laps.Mark(SLevelProfile::kLoop);
  // 5.
  if (mGameMode != GM_ENDED) mEffects.Update(static_cast<float>(delta) / 1000.0f);
  laps.Mark(SLevelProfile::kEffects);
}

void TGameLevel::HandlePlayUpdate(int elapsed) {
  TLevelProfileLaps laps(mProfile);
  // 1.
  mBalloonSoundPlayed = false;
  // 2. The boost arrow slides left and starts again. Its name is made once:
  // a name made from its text allocates.
  static const str sBoostArrow("boostArrow");
  if (CV52::TWindow* parent = GetParent())
    if (CV52::TWindow* arrow = parent->GetChildWindow(sBoostArrow, -1); arrow && arrow->IsActive()) {
      const CV52::TRect rect = arrow->GetLocalRect();
      int x = rect.left - 1;
      // With one pixel to a unit the arrow moves from 85 down to 60; the next step would be 59, so
      // it jumps back to 85.
      if (x < TUnit(60)) x = TUnit(85);
      arrow->SetWindowPos(x, rect.top);
    }
  // 3. The planner's opening talk stops the game while it shows.
  if (mTalkBubbleShown) {
    if (!mPrecacheLineWritten) {
      CV52::jxWriteDbgVerbose(str("Precaching assets - stage 1"));
      mPrecacheLineWritten = true;
    }
    UpdateBriselTalkBubble(elapsed);
    laps.Mark(SLevelProfile::kLoop);
    ResetAllDepth(false);
    laps.Mark(SLevelProfile::kDepthSort);
    // Leaving here keeps mLevelClock still, so reseat times count from the moment the bubble is
    // gone, not from the end of loading.
    return;
  }
  // 4. The planning's points.
  if (mPlanningBonusPending) {
    CV52::TStringTable* strings = Strings();
    const str text = strings ? strings->GetString(str("gotPlanningPoints"), str::getFormatted("%d", mPlanningBonusPoints))
                             : str();
    mEffects.AddSpecialEffectScript(str("fx/fx_planningreward.lua"), nullptr);
    SpawnNotification(text, false);
    if (const auto& sound = mSoundEffects[kSndWeddingPlanningBonus]) sound->Play(false, 0);
    // Clearing the flag makes this a single announcement; otherwise the effect, text and sound
    // would repeat on each tick.
    mPlanningBonusPending = false;
  }
  // 5.
  if (mMusicFadeActive) HandleMusicFadeUpdate();
  // 6.
  mLevelClock += elapsed;
  laps.Mark(SLevelProfile::kLoop);
  // 7.
  HandleLoveStuffUpdate(elapsed);
  HandlePeriodicAmbientDancingSoundEffectsUpdate(elapsed);
  HandleDisasterEventUpdate(elapsed);
  if (mCakeTable) mCakeTable->Update(elapsed);
  // 8. The reseat schedule: one pair per tick.
  if (mReseatingList.size() >= 2 && mLevelClock > mReseatingList.front()) {
    mReseatingList.pop_front();
    const int32_t kind = mReseatingList.front();
    mReseatingList.pop_front();
    // The pair is already gone at this point, so a request that finds no suitable guest is not
    // tried again.
    TriggerReseatingRequest(kind);
  }
  // 9.
  mTutorial.UpdateTime(elapsed);
  laps.Mark(SLevelProfile::kEvents);
  UpdateQueueItem(elapsed);
  // The value is clamped before the cast because a negative number would turn into a huge unsigned
  // one.
  GetScoreTable().UpdateCouple(static_cast<unsigned>(std::max(0, elapsed)));
  CheckScoreForGoalAndExpertGoal();
  laps.Mark(SLevelProfile::kKitchen);
  // 10.
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance())
    if (wm->GetFocus() != this) wm->SetFocus(this);
  laps.Mark(SLevelProfile::kLoop);
  // 11.
  UpdateParticle(elapsed);
  laps.Mark(SLevelProfile::kPopups);
  // 12.
  UpdateBoostMeter(elapsed);
  // 13.
  if (mArcade) HandleArcadeModeUpdate(elapsed);
  laps.Mark(SLevelProfile::kLoop);
  // 14.
  mBriselEvents.Update(elapsed);
  laps.Mark(SLevelProfile::kEvents);
  UpdateWaitress(static_cast<unsigned>(std::max(0, elapsed)));
  laps.Mark(SLevelProfile::kCharacters);
  HandleGuestUpdate(elapsed);
  laps.Mark(SLevelProfile::kGuests);
  if (mWrappingStation) mWrappingStation->Update(elapsed);
  laps.Mark(SLevelProfile::kStations);
  // The figures moved: restack them.
  ResetAllDepth(false);
  laps.Mark(SLevelProfile::kDepthSort);
  // 15. The end of play.
  if (!mArcade && mGuestsDone >= mGuestCount) {
    // Reaching the goal exactly is a win: 1000 points against a goal of 1000 gives GM_WON. The
    // result is provisional, since points made during the wind-down can still turn a loss into a
    // win.
    mPendingResult = GetScoreTable().GetScore() < GetScoreTable().mGoalScore ? GM_LOST : GM_WON;
    mGameMode = GM_TIMEOUT;
    mTimeoutTimer = kTimeoutAfterPlay;
    if (mChef) mChef->PlayStateInfinite(0);
    return;
  }
  // 16.
  mNotificationTime = std::max(0, mNotificationTime - elapsed);
  if (mDanceTimerArmed) {
    mDanceTimer -= elapsed;
    // The timer must go below 0, not just reach it: with 40 ms left and 20 ms ticks, the dance
    // starts on the third tick. Disarming it first keeps the dance from being sent twice.
    if (mDanceTimer < 0) {
      mDanceTimer = 0;
      mDanceTimerArmed = false;
      SendAllGuestsToDance();
    }
  }
  laps.Mark(SLevelProfile::kLoop);
}

void TGameLevel::SendAllGuestsToDance() {
  int32_t sent = 0;
  for (TWeddingGuest* guest : mGuests) {
    // Only visible guests on a seat or in line are sent and counted. The rest keep their need and
    // do not affect the score below.
    if (!guest || !guest->mVisible || !(guest->IsOnSeat() || guest->IsInLine())) continue;
    guest->mDanceWaitTimer = 100;
    guest->SetCurrentNeed(TWeddingGuest::kNeedWaitToDance);
    ++sent;
  }
  mGuestsDone = mGuestCount;
  // Sets the score short of the goal by one dance reward for each guest sent: with a goal of 2000
  // and 12 guests at 20 points, it becomes 1760. The floor of 0 covers goals smaller than the
  // deduction.
  SetLevelScore(std::max(0, GetScoreTable().mGoalScore - sent * mDancePoints));
  // The win is decided here. HandleTimeoutUpdate never lowers a result, so it stands even if the
  // score ends below the goal.
  mPendingResult = GM_WON;
  mGameMode = GM_TIMEOUT;
  mTimeoutTimer = 5000;
  mDancePhase = true;
}

void TGameLevel::HandleTimeoutUpdate(int elapsed) {
  // 1.
  mTimeoutTimer -= elapsed;
  // 2.
  UpdateParticle(elapsed);
  UpdateWaitress(static_cast<unsigned>(std::max(0, elapsed)));
  // 3. A crasher thrown out during the wind-down leaves at once.
  for (size_t i = 0; i < mGuests.size(); ++i) {
    TWeddingGuest* guest = mGuests[i];
    if (!guest) continue;
    // A removed guest is just hidden inside the loop; RemoveKickedOutGuests follows after it, so
    // the list is not handed over for removal while being walked.
    if (guest->mRemoveMe) {
      guest->Hide();
      continue;
    }
    if (guest->GetCurrentAction() == TWeddingGuest::kActionDancing) continue;
    // These branches exclude each other within a tick, so a guest whose need becomes kNeedDance
    // during WaitToDance is sent to the floor on the next one.
    if (guest->GetCurrentNeed() == TWeddingGuest::kNeedWaitToDance)
      guest->WaitToDance(elapsed);
    else if (guest->GetCurrentNeed() == TWeddingGuest::kNeedDance)
      SendToDance(guest);
  }
  // 4.
  RemoveKickedOutGuests();
  // 5.
  CheckScoreForGoalAndExpertGoal();
  // 6.
  if (mTimeoutTimer <= 0) {
    mGameMode = mPendingResult;
    // This second look can only improve the outcome: a pending loss becomes a win if the goal was
    // reached during the wind-down, while a pending win stays.
    if (GetScoreTable().GetScore() >= GetScoreTable().mGoalScore) mGameMode = GM_WON;
  }
  // 7. The guests walk to the dance floor: restack them.
  mNotificationTime = std::max(0, mNotificationTime - elapsed);
  ResetAllDepth(false);
}

void TGameLevel::HandleArcadeModeUpdate(int elapsed) {
  if (!GetScoreTable().mBridePanic) return;
  mArcadeUpsetTime += elapsed;
  // Just over six seconds of panic lose the game: at 20 ms a tick, 6000 is not enough and the
  // 301st tick ends it. The time is not reset here when the bride calms down, so separate panics
  // add up.
  if (mArcadeUpsetTime >= 6001) {
    if (mChef) mChef->PlayStateInfinite(0);
    mGameMode = GM_LOST;
  }
}

void TGameLevel::UpdateBriselTalkBubble(int elapsed) {
  if (!mTalkBubbleShown) return;
  mTalkBubbleTime += elapsed;
  // Closing the bubble also clears mTalkBubbleShown, which is what lets HandlePlayUpdate go past
  // its early return.
  if (mTalkBubbleTime > 12000) CloseBriselTalkBubble();
}

void TGameLevel::HandleOutro() {
  // UpdateGame comes here on every tick of a won or lost level, so this guard keeps the score from
  // being logged and the outro from being opened again.
  if (mOutroStarted) return;
  mOutroStarted = true;
  // 1.
  if (mChef) mChef->PlayStateInfinite(0);
  // 2.
  DumpMetricsData(mGameMode);
  mLevelMetrics.SetValue(str("EndState"), 0, false);
  // 3.
  TSettings* settings = TSettings::GetInstance();
  if (mGameMode == GM_WON && settings) {
    const int venue = settings->GetCurrentVenue();
    const int level = settings->GetCurrentLevel();
    const int reached = settings->GetLastLevelReachedForVenue(venue);
    // Levels count from 0, and 9 is the last of a venue, with nothing after it to unlock. Winning
    // level 3 with 3 reached opens 4; replaying level 2 with 5 reached changes nothing.
    if (level < 9 && level >= reached) settings->SetLastLevelReachedForVenue(venue, level + 1);
  }
  // 4.
  UpdateLevelScore();
  const int total = GetTotalScore(true);
  if (CV52::TPrefsBase* prefs = Prefs()) prefs->SetInt(str("totalScore"), total, mUser, true);
  // 5.
  SGameShellState::KillAllSounds();
  // 6.
  for (const char* name : kHudButtons) HideButton(str(name));
  mBoostUsed = false;
  // 7. The level's own kind picks the table, not the game mode of the
  // moment: the high-score window's buttons switch that mode to show the
  // other table, and a story level played after it must not land in the
  // arcade one. A story level files the player's career total, one row a
  // player; an endless reception keeps no best per level, so it files the
  // score it made, a row each time.
  if (settings) {
    // The mode is set before the score is logged, because it decides which table receives the row.
    settings->SetCurrentGameMode(mArcade ? 1 : 0);
    CV40::TJxHiscores_LogScore(settings->GetHiscores(), mArcade ? GetScoreTable().GetScore() : total, !mArcade,
                               str(), CreateMedalsStr());
  }
  // 8.
  GetScoreTable().HideDancers();
  // Cleaning comes after the score, medals and metrics have been taken from the level, and before
  // the outro window opens over it.
  CleanLevel();
  RunLua(str("DoModal('scripts/outro.lua')"));
}

void TGameLevel::HandleFinishOutro() {
  // Cleared at once so the next tick does not choose a next screen a second time.
  mOutroFinished = false;
  TSettings* settings = TSettings::GetInstance();
  if (mGameMode == GM_LOST) {
    if (CV52::TGameState* state = CV52::TGameState::GetInstance()) {
      // The value is framed by the begin and end calls, so the three must stay in this order.
      state->SetState(str("begin-status"), str("Replay_Level"));
      state->SetState(str("add-value"), settings ? settings->GetCurrentLevelGlobal() : 0);
      state->SetState(str("end-status"), str("Replay_Level"));
    }
    RunLua(str("SwapToModal('scripts/invitation.lua');"));
    return;
  }
  if (mGameMode != GM_WON || !settings) return;
  const int venue = settings->GetCurrentVenue();
  const int level = settings->GetCurrentLevel();
  if (level <= 8) {
    // Winning levels 1, 3, 5 and 7 offers an upgrade before the story continues; 0, 2, 4, 6 and 8
    // go straight to the next invitation.
    if (level % 2 == 1) {
      RunLua(QueueDialogText(str("scripts/upgradeswindow.lua"), str(), str("Select Upgrade"), str("UpgradeWindow")));
      // From now on UpdateGame polls CheckUpgradeDialogGone, so the story can continue even if the
      // dialog vanishes without a pick.
      mUpgradeDialogQueued = true;
      // The screen flow takes a queued command only when a message wakes
      // it, and nothing else is coming: the outro is closed and a tap on
      // the floor sends the flow none. Without this the story would stand
      // on the finished level until the player pressed one of its buttons.
      RunLua(str("PostMessage(CreateNamedMessage(0, 'wake'))"));
    } else {
      GoOnToNextInvitation();
    }
  } else if (venue <= 4) {
    // The venue's last level is done, so play moves to level 0 of the next venue. Venue 1 shows a
    // comic first, while venues 2 to 4 go directly to the map.
    settings->SetCurrentVenue(venue + 1);
    settings->SetCurrentLevel(0);
    RunLua(str(venue == 1 ? "DoModal('scripts/comicflow2.lua');" : "SwapToModal('scripts/metamap.lua');"));
  } else if (venue == 5) {
    RunLua(str("DoModal('scripts/comicflow3.lua');"));
  } else {
    RunLua(str("SwapToModal('scripts/metamap.lua');"));
  }
}

void TGameLevel::GoOnToNextInvitation() {
  TSettings* settings = TSettings::GetInstance();
  if (!settings) return;
  settings->SetCurrentVenue(settings->GetCurrentVenue());
  // The level is raised without an upper check. Both callers start from a level of 8 or less, so
  // the result is at most 9.
  settings->SetCurrentLevel(settings->GetCurrentLevel() + 1);
  RunLua(str("SwapToModal('scripts/invitation.lua');"));
}

void TGameLevel::CheckUpgradeDialogGone() {
  CV52::TWindowScript* script = CV52::TWindowScript::GetInstance();
  if (!script) return;
  // The flow is busy (the dialog may be on its way), or the dialog's
  // command still waits in the queue.
  if (script->GetThread() && !(script->IsWaitingForMessage() && script->CoroutineWaiting())) return;
  lua_State* L = script->GetOwnState();
  if (!L) return;
  lua_pushliteral(L, "gCommandQueue");
  lua_rawget(L, LUA_GLOBALSINDEX);
  // The answer is taken before the pop, while the value is still on the Lua stack. A global that
  // is missing or not a table counts as an empty queue.
  const bool queued = lua_istable(L, -1) && lua_objlen(L, -1) > 0;
  lua_pop(L, 1);
  if (queued) return;
  // Cleared before moving on; if it stayed set, the next tick could advance the story by another
  // level.
  mUpgradeDialogQueued = false;
  // The dialog's script said what failed.
  CV52::jxWriteDbgVerbose("TGameLevel: the upgrade dialog is gone without a pick; the story goes on to the next "
                          "invitation");
  GoOnToNextInvitation();
}
