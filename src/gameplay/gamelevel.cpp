/*
 * Runs the frame of one wedding level: construction builds its sprites, Lua globals and update
 * task, and CleanLevel detaches the sprites and empties the lists. Most of the control turns on
 * mGameMode. A pause and the arcade upgrade window both park the running mode in mModeBeforePause
 * and come back through it. Scripts call the level through the bound globals; the level answers by
 * running Lua text that queues a function in gCommandQueue. The upgrade window reports its choice
 * through preferences, which the waiting update reads.
 */
#include "gameplay/gamelevel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/gamemetrics/gamemetricsmanager.h"
#include "app/gameplayboosts/gameplayboostmanager.h"
#include "app/settings.h"
#include "compat/cv35/particle_processes.h"
#include "compat/cv40/animated_sprite40.h"
#include "compat/cv40/animated_texture40.h"
#include "compat/cv40/shims.h"
#include "core/config.h"
#include "base/debug.h"
#include "core/game_state.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "base/random.h"
#include "core/services.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "gameplay/caketable.h"
#include "gameplay/disasterevent.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/hintbox.h"
#include "gameplay/loadingbox.h"
#include "gameplay/lookups.h"
#include "gameplay/musictable.h"
#include "gameplay/particlemanager.h"
#include "gameplay/planningselections.h"
#include "gameplay/smenu.h"
#include "gameplay/unit.h"
#include "gameplay/updategameleveltask.h"
#include "gameplay/weddinganimsprite.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/weddingstateanim.h"
#include "gameplay/weddingtable.h"
#include "gameplay/weddingwaitress.h"
#include "mobile/coreservices/promotionalnetwork.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// Every sound group at once.
constexpr int kAllGroups = -1;

// Without a preference store the value is dropped and nothing is reported.
void SetPrefInt(const char* key, int32_t value, int32_t profile) {
  if (CV52::TPrefsBase* prefs = Prefs()) prefs->SetInt(str(key), value, profile, true);
}

// Reads up to ten int32 slots of a binary preference, zero-filled first;
// a stored value shorter than 40 bytes fills only its own length.
void ReadUpgradeSlots(const str& key, int32_t profile, std::array<int32_t, TGameLevel::kUpgradeSlots>& slots) {
  slots.fill(0);
  CV52::TPrefsBase* prefs = Prefs();
  if (!prefs) return;
  unsigned char bytes[sizeof(int32_t) * TGameLevel::kUpgradeSlots] = {};
  prefs->GetBinary(key, bytes, sizeof(bytes), profile);
  for (size_t i = 0; i < slots.size(); ++i) {
    const unsigned char* p = bytes + i * 4;
    // Put together low byte first whatever the machine's own order, as WriteUpgradeSlots stores
    // it: the bytes 5, 1, 0, 0 give 5 + 256 = 261.
    slots[i] = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  }
}

// Writes all the slots as one binary value, four bytes each, low byte first. The layout must stay
// the one ReadUpgradeSlots expects, or stored upgrades read back as other ids. A -1 becomes four
// 0xFF bytes and reads back as -1.
void WriteUpgradeSlots(const str& key, int32_t profile, const std::array<int32_t, TGameLevel::kUpgradeSlots>& slots) {
  CV52::TPrefsBase* prefs = Prefs();
  if (!prefs) return;
  unsigned char bytes[sizeof(int32_t) * TGameLevel::kUpgradeSlots];
  for (size_t i = 0; i < slots.size(); ++i) {
    const uint32_t v = static_cast<uint32_t>(slots[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(v >> (8 * b));
  }
  prefs->SetBinary(key, bytes, sizeof(bytes), profile, true);
}

// The text window of `window`, when it is one.
CV52::TText* AsTextWindow(CV52::TWindow* window) {
  return window ? window->GetCast<CV52::TText>() : nullptr;
}

}  // namespace

void TGameLevel::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

bool TGameLevel::IsInGame() {
  const SGameplayProcessState* state = SGameplayProcessState::Find();
  return state && state->mInGame;
}

// Gives the same seed to the three generators: the clock's, or the one configured under kSeedKey,
// with which each generator starts from the same point in every run. Returns the seed used.
uint32_t TGameLevel::SeedGenerators() {
  uint32_t seed = static_cast<uint32_t>(static_cast<int64_t>(UIUtilities::GetCurrentEpochTime()));
  const str fixed = CV52::TConfig::Get(str(kSeedKey));
  if (!fixed.empty()) {
    char* end = nullptr;
    const std::string text(fixed.get_utf8(), static_cast<size_t>(fixed.bytes()));
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a number: "42" is taken, while "42x" leaves `end` on the x and the
    // clock's seed stands. A value wider than 32 bits keeps its low 32 bits, so -1 seeds with
    // 4294967295.
    if (end && *end == '\0' && !text.empty())
      seed = static_cast<uint32_t>(value);
    else
      CV52::jxWriteDbg("TGameLevel: configuration value \"" + str(kSeedKey) + "\" is not a whole number (" +
                       CV52::jxLogExcerpt(fixed) + "); the level seeds from the clock");
  }
  if (CV52::TRandom* shared = CV52::TEngineServices::Get().GetSharedRandom()) shared->Seed(seed);
  CV35::jxSeedParticleRandom(seed);
  // Lua's math.random draws from the C library's generator.
  std::srand(seed);
  return seed;
}

// Builds the level in an order its steps rely on: the root sprite exists before the particle
// manager takes it as parent, and the old tasks are destroyed before InitLevel adds the level's
// own.
TGameLevel::TGameLevel() {
  // 1. Every member starts at its default (above); the pause is allowed.
  mLastRequest = 4;
  mPauseAllowed = true;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  SetName(str(kWindowTypeName));
  // 2. The focus.
  if (wm) wm->SetFocus(this);
  // The picks of the planning that led here, if one did; a level opened
  // straight from a menu must not show the flowers and cake of the wedding
  // played before it.
  TPlanningSelections::GetInstance()->TakeForLevel();
  // 3. The Lua globals.
  RegisterLuaGlobals();
  mTutorial.Initialize(this);
  // 4. The generators the play rules draw from.
  SeedGenerators();
  // 5. The top modal window's tasks make way for the level's own.
  if (wm)
    if (CV52::TModalWindow* top = wm->GetTopModalWindow()) top->DestroyTasks();
  // 6. The device's largest dimensions.
  const auto dims = CV52::THandheldPlatform::GetMaxDeviceDimensions(true);
  mDeviceWidth = static_cast<int32_t>(dims.first);
  mDeviceHeight = static_cast<int32_t>(dims.second);
  // 7. The root of the level's sprites, the seat icons, the love potion,
  // the hint-box pointer, the hint box and the menu. The head table, the
  // disc jockey's table, the food counter and the guest book join as their
  // classes are built.
  mRootSprite = TWeddingSprite::Create(0);
  // A 1024 x 768 device puts the root at (-512, -384). The halves are whole-number divisions, so
  // an odd size loses its half pixel.
  mRootSprite->SetSpritePos(static_cast<float>(-mDeviceWidth / 2), static_cast<float>(-mDeviceHeight / 2), 0);
  mScoreTable->mLevel = this;
  mChair1Icon = TWeddingSprite::Create(0);
  mChair2Icon = TWeddingSprite::Create(0);
  mLovePotion = TWeddingSprite::Create(10515);
  mTutorialPointer = TWeddingSprite::Create(10515);
  MakeHintBoxAndMenu();
  MakeStations();
  mParticles = std::make_unique<TParticleManager>();
  mParticles->SetParentRef(mRootSprite.get());
  // 9. The loading box; the level hidden until loading ends.
  MakeLoadingBox();
  mRootSprite->SetVisible(false);
  mLoadStage = 0;
  // 10.
  mBriselEvents.Init(this);
  // Must follow the DestroyTasks above: InitLevel gives the update task to the top modal window,
  // and the clearing would take it along with the old ones.
  InitLevel();
  // From here IsInGame answers true; the destructor clears the flag once CleanLevel has run.
  SGameplayProcessState::Get().mInGame = true;
  // 11. The last guest's sign and its text.
  mLastGuestSign = TWeddingSprite::Create(0);
  mLastGuestSign->mTexture = CV52::TTexture::Get(str("objects/lastguest"));
  mLastGuestSign->SetSpritePos(static_cast<float>(TUnit(60) + CV52::THandheldPlatform::GetDevicePaddingX()),
                               static_cast<float>(TUnit(130) + CV52::THandheldPlatform::GetDevicePaddingY()), -1);
  CV52::TStringTable* strings = Strings();
  // Without a string table the sign is made with an empty text.
  const str signText = strings ? strings->GetString(str("lastGuestSign")) : str();
  mLastGuestText.reset(CV52::TTextGraphic::Create(signText, static_cast<uint32_t>(TUnit(234)),
                                                  static_cast<uint32_t>(TUnit(42)), 1, str("fonts/vagrounded.mvec"),
                                                  static_cast<uint32_t>(TUnit(24)), CV52::TColor(0, 0, 0, 1), true));
  // 13. No promotion window can show over a level: downloaded promotion
  // files may replace the old ones now.
  if (TPromotionalNetwork* promo = TPromotionalNetwork::GetInstance()) promo->SafeToCommitFiles();
}

TGameLevel::~TGameLevel() {
  CleanLevel();
  if (SGameplayProcessState* state = SGameplayProcessState::Find()) state->mInGame = false;
  // CleanLevel detaches the score table but does not let go of it, so the final score can still be
  // read here. It has to be set before Shutdown ends the metrics.
  mLevelMetrics.SetValue(str("PointsEarned"), GetScoreTable().GetScore(), false);
  mLevelMetrics.Shutdown();
  mLastGuestText.reset();
  mNotificationText.reset();
}

// Hangs the sprite under the root and keeps it in mObjects, the list PauseAnims and CleanLevel
// walk. Only a sorted sprite also enters mDepthSprites, which holds a plain pointer and does not
// keep it alive. A null sprite is ignored.
void TGameLevel::AddObject(const std::shared_ptr<CV52::TSprite>& sprite, bool sorted) {
  if (!sprite) return;
  if (mRootSprite) mRootSprite->AddChild(sprite);
  mObjects.push_back(sprite);
  if (sorted) mDepthSprites.push_back(sprite.get());
}

// Turns a design-unit x into a device one: TUnit scales it, then the side padding shifts it. If
// TUnit doubles and the padding is 20, 100 becomes 220. DeviceY does the same down the screen.
float TGameLevel::DeviceX(float x) {
  return static_cast<float>(TUnit(x) + CV52::THandheldPlatform::GetDevicePaddingX());
}

float TGameLevel::DeviceY(float y) {
  return static_cast<float>(TUnit(y) + CV52::THandheldPlatform::GetDevicePaddingY());
}

// Copies the level file's image names over a table blanked first, so nothing is left from an
// earlier load. Rows and entries beyond the table's size are dropped, and missing ones stay empty.
void TGameLevel::LoadGuestImgFile() {
  for (auto& row : mCharImages) row.fill(str());
  for (size_t row = 0; row < mLevelFile.mCharImages.size() && row < mCharImages.size(); ++row)
    for (size_t i = 0; i < mLevelFile.mCharImages[row].size() && i < mCharImages[row].size(); ++i)
      mCharImages[row][i] = mLevelFile.mCharImages[row][i];
}

void TGameLevel::PlayGameClickSound() {
  if (const auto& sound = mSoundEffects[kSndGameClick]) sound->Play(false, 0);
}

void TGameLevel::LoadSoundEffects() {
  // Slot and file share the index, so kSoundEffectFiles must keep the order of the kSnd constants
  // that pick a slot, such as kSndGameClick.
  for (size_t i = 0; i < mSoundEffects.size(); ++i) mSoundEffects[i] = CV40::TSound_Get(str(kSoundEffectFiles[i]), true, 0);
}

// A track the level file leaves empty gets a default file. Only the slow track and the march sting
// are loaded here; for the fast ones just the file names are kept, and PlayFastMusic loads them on
// first use.
void TGameLevel::LoadMusic() {
  const SLevelSetting& s = mLevelFile.mSetting;
  mSlowMusicFile = s.mSlowMusic.empty() ? str("audio/music/big_band_1.caf") : s.mSlowMusic;
  mFastMusicFile = s.mFastMusic.empty() ? str("audio/music/big_band_2.caf") : s.mFastMusic;
  mFastMusic2File = s.mFastMusic2.empty() ? str("audio/music/big_band_2.caf") : s.mFastMusic2;
  mFastMusicIndex = 0;
  mSlowMusic = CV40::TSound_Get(mSlowMusicFile, false, kMusicGroup);
  mMarchSting = CV40::TSound_Get(str("audio/music/wedding_march_sting.caf"), true, 0);
}

void TGameLevel::CreateFlowers(const str& image) {
  for (int i = 0; i < 3; ++i) {
    auto flower = TWeddingSprite::Create(0);
    flower->mTexture = CV52::TTexture::Get(image);
    flower->mDrawSpec.mMatrix.Scale(0.75f);
    // The three stand 65 design units apart, at x 215, 280 and 345.
    flower->SetSpritePos(DeviceX(static_cast<float>(215 + 65 * i)), DeviceY(22.0f), -1);
    flower->SetVisible(true);
    AddObject(flower, true);
  }
}

// Binds each name to its method by position: a name added to kLuaGlobals anywhere but at the end
// shifts every binding after it, so both lists must change together.
void TGameLevel::RegisterLuaGlobals() {
  lua_State* L = CV52::jxWindowScriptState();
  if (!L) {
    CV52::jxWriteDbg("TGameLevel: no window script; the level's Lua globals are not registered");
    return;
  }
  // The Lua state belongs to the window script, not to the level, so each binding carries a token
  // tied to this level's life.
  const auto token = mLiveness.Token();
  // In the order of kLuaGlobals.
  CV52::jxLuaBind(L, kLuaGlobals[0], this, &TGameLevel::Resume, token);
  CV52::jxLuaBind(L, kLuaGlobals[1], this, &TGameLevel::DoPause, token);
  CV52::jxLuaBind(L, kLuaGlobals[2], this, &TGameLevel::DoPauseExt, token);
  CV52::jxLuaBind(L, kLuaGlobals[3], this, &TGameLevel::SetUpgrade, token);
  CV52::jxLuaBind(L, kLuaGlobals[4], this, &TGameLevel::OpenArcadeUpgrade, token);
  CV52::jxLuaBind(L, kLuaGlobals[5], this, &TGameLevel::DumpEndedMetrics, token);
  CV52::jxLuaBind(L, kLuaGlobals[6], this, &TGameLevel::PauseAnims, token);
  CV52::jxLuaBind(L, kLuaGlobals[7], this, &TGameLevel::HidePlanningButtons, token);
  CV52::jxLuaBind(L, kLuaGlobals[8], this, &TGameLevel::RevealPlanningButtons, token);
  CV52::jxLuaBind(L, kLuaGlobals[9], this, &TGameLevel::CheatWinLevel, token);
  CV52::jxLuaBind(L, kLuaGlobals[10], this, &TGameLevel::CheatWinExpert, token);
  CV52::jxLuaBind(L, kLuaGlobals[11], this, &TGameLevel::CheatLoseLevel, token);
  CV52::jxLuaBind(L, kLuaGlobals[12], this, &TGameLevel::CheatGoalPoints, token);
  CV52::jxLuaBind(L, kLuaGlobals[13], this, &TGameLevel::CheatExpertPoints, token);
  CV52::jxLuaBind(L, kLuaGlobals[14], this, &TGameLevel::CheatPoints, token);
  CV52::jxLuaBind(L, kLuaGlobals[15], this, &TGameLevel::ToggleRenderBoundingBoxes, token);
  CV52::jxLuaBind(L, kLuaGlobals[16], this, &TGameLevel::FinishOutro, token);
  CV52::jxLuaBind(L, kLuaGlobals[17], this, &TGameLevel::UseBoost, token);
  CV52::jxLuaBind(L, kLuaGlobals[18], this, &TGameLevel::RefreshBoostButton, token);
  CV52::jxLuaBind(L, kLuaGlobals[19], this, &TGameLevel::BoostButtonAllowed, token);
  CV52::jxLuaBind(L, kLuaGlobals[20], this, &TGameLevel::OfferFreeBoost, token);
}

void TGameLevel::InitLevel() {
  // 1. The level's task, run by the top modal window.
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
  if (top) {
    // The modal window takes the task over; the level keeps only a plain pointer to it. The task
    // carries a liveness token as the Lua bindings do.
    mUpdateTask = new TUpdateGameLevelTask(this, mLiveness.Token());
    top->AdoptTask(mUpdateTask);
  } else {
    mUpdateTask = nullptr;
    CV52::jxWriteDbg("TGameLevel::InitLevel: no modal window to run the level's update");
  }
  // 2.
  mGameMode = GM_LOADING;
  mLoadStage = 0;
  mFastMusicOn = false;
  // 3.
  SetUpHintBox();
  // 4. The love-match game's times.
  mMatchGameDelay = 9999999;
  mMatchGameLength = 10000;
  // 7.
  // 6.
  MakeDisasterEvent();
  mSpeakerChance = 0;
  mPlannerIdleTimer = Utilities::GetRandomRange(5000, 7000);
  mPlayTime = 0;
  mLastUpdateTime = 0;
  mLevelClock = 0;
  mArcadeUpsetTime = 0;
  mDanceTimer = 0;
  mDanceTimerArmed = false;
  mNotificationTime = 0;
  CreateTouchHandlers();
}

// Takes the focus on every message, whatever its type, and reports it handled; a null message
// counts as type 0. Type 1001 pauses only out of play or timeout, because DoPauseExt toggles and
// would set a paused level running again. Type 1002 lets the music go on but leaves the level's
// mode as it is.
bool TGameLevel::OnMessage(CV52::TMessage* message) {
  const int type = message ? message->GetType() : 0;
  if (type == 1002)
    PauseMusic(false);
  else if (type == 1001 && (mGameMode == GM_PLAY || mGameMode == GM_TIMEOUT))
    DoPauseExt(true);
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->SetFocus(this);
  return true;
}

// Being asked has effects: a level not yet paused goes through DoPauseExt, and the music is
// stopped. The mode is checked first because a second DoPauseExt would resume. After StopMusic, a
// later PauseMusic(false) starts the track anew.
bool TGameLevel::CanAcceptFocus() {
  if (mGameMode != GM_PAUSED) DoPauseExt(true);
  StopMusic();
  return true;
}

void TGameLevel::OnKillFocus(CV52::TWindow* next) { (void)next; }

// Without settings the level counts as venue 1, and CurrentLevel gives 0.
int32_t TGameLevel::CurrentVenue() const {
  TSettings* settings = TSettings::GetInstance();
  return settings ? settings->GetCurrentVenue() : 1;
}

int32_t TGameLevel::CurrentLevel() const {
  TSettings* settings = TSettings::GetInstance();
  return settings ? settings->GetCurrentLevel() : 0;
}

void TGameLevel::RunLua(const str& text) {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (!wm) return;
  wm->DoLuaString(this, text);
}

// Builds Lua text that appends a function to gCommandQueue, so the dialog opens when the queue is
// worked through and not inside this call. The long brackets let the texts hold quotes,
// backslashes and line breaks unescaped; none of the four may contain ]=====], which would end its
// string.
str TGameLevel::QueueDialogText(const str& script, const str& body, const str& title, const str& name) {
  return str::getFormatted(
      "table.insert(gCommandQueue, function() DisplayDialog{ [=====[%s]=====], body=[=====[%s]=====], "
      "title=[=====[%s]=====], name=[=====[%s]=====] }; end)",
      script, body, title, name);
}

// Arcade and story time are counted by separate timers. mArcade must therefore be the same at a
// start and at the pause that ends it, or the wrong timer stops.
void TGameLevel::StartPlayTimer() {
  TGameMetricsManager* metrics = TGameMetricsManager::Instance();
  if (!metrics) return;
  if (mArcade)
    metrics->StartArcadeModeTimer();
  else
    metrics->StartStoryModeTimer();
}

void TGameLevel::PausePlayTimer() {
  TGameMetricsManager* metrics = TGameMetricsManager::Instance();
  if (!metrics) return;
  if (mArcade)
    metrics->PauseArcadeModeTimer();
  else
    metrics->PauseStoryModeTimer();
}

// ---------------------------------------------------------------- HUD

void TGameLevel::SetButtonFlags(const str& name, bool shown) {
  // The buttons are looked up in the level's parent window, not among the level's own children.
  // Enabled and visible change together, so a hidden button is disabled too; a name that is not
  // found is ignored.
  CV52::TWindow* parent = GetParent();
  CV52::TWindow* button = parent ? parent->GetChildWindow(name, -1) : nullptr;
  if (!button) return;
  const uint32_t both = kEnabled | kVisible;
  button->SetFlags(shown ? (button->GetFlags() | both) : (button->GetFlags() & ~both));
}

void TGameLevel::ShowButton(const str& name) { SetButtonFlags(name, true); }

void TGameLevel::HideButton(const str& name) { SetButtonFlags(name, false); }

// The two buttons live in different places: "pause" is found through the parent, "lets_plan" among
// the level's own children.
void TGameLevel::HidePlanningButtons() {
  HideButton(str("pause"));
  if (CV52::TWindow* plan = GetChildWindow(str("lets_plan"), 1))
    plan->SetFlags(plan->GetFlags() & ~static_cast<uint32_t>(kEnabled | kVisible));
}

// Brings back "lets_plan" alone; the pause button needs a ShowButton of its own.
void TGameLevel::RevealPlanningButtons() {
  if (CV52::TWindow* plan = GetChildWindow(str("lets_plan"), 1)) plan->SetFlags(plan->GetFlags() | kEnabled | kVisible);
}

// With `fromTable` the text is a key looked up in the string table; with no table the key itself
// is shown.
void TGameLevel::SpawnNotification(str text, bool fromTable) {
  if (fromTable) {
    CV52::TStringTable* strings = Strings();
    if (strings) text = strings->GetString(text);
  }
  // The markup takes the colour as hex pairs: 184, 43, 222 becomes b82bde.
  const str wrapped =
      str::getFormatted("<outline color='%.2x%.2x%.2x' size='%d'>", 184, 43, 222, static_cast<int>(TUnit(4))) + text +
      str("</outline>");
  mNotificationText.reset();
  mNotificationText.reset(CV52::TTextGraphic::Create(wrapped, static_cast<uint32_t>(TUnit(500)),
                                                     static_cast<uint32_t>(TUnit(280)), 1,
                                                     str("fonts/vagrounded.mvec"), static_cast<uint32_t>(TUnit(64)),
                                                     CV52::TColor(1, 1, 0, 1), true));
  // A new notification replaces the one showing and gets the full time, whatever was left of the
  // old one.
  mNotificationTime = kNotificationTime;
}

// ---------------------------------------------------------------- pause

void TGameLevel::DoPauseExt(bool showMenu) {
  // 1.
  if (mGameMode == GM_LOADING || !mPauseAllowed) return;
  // 2. A pause starts only while the level's own screen is on top.
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  // Only a new pause is held to this check. During a pause another window, such as the pause menu,
  // may be on top, and the same test would then refuse to resume.
  if (mGameMode != GM_PAUSED) {
    CV52::TModalWindow* top = wm ? wm->GetTopModalWindow() : nullptr;
    if (!top || top->GetName() != str(kLevelScreenName)) return;
  }
  // 3. A guest held by the finger is let go first.
  HandleGuestMouseUpAction();
  // 4. Instant win, story levels only.
  if (!mArcade && PrefInt("instantwin", 0, -1) != 0) {
    StartWinAnimation();
    mGameMode = GM_WON;
    return;
  }
  // 5.
  if (PrefInt("instantlose", 0, -1) != 0) {
    mGameMode = GM_LOST;
    return;
  }
  CV52::TSoundManager* sounds = CV52::TSoundManager::GetInstance();
  // One call goes both ways, by the current mode. Waiting for an upgrade takes the resume branch
  // too, since OpenArcadeUpgrade has already saved the mode to return to; pausing from there would
  // overwrite it with GM_WAITING_UPGRADE.
  if (mGameMode == GM_PAUSED || mGameMode == GM_WAITING_UPGRADE) {
    // 6. Resume.
    PauseAnims(false);
    PauseMusic(false);
    if (sounds) sounds->PauseAllSounds(false, kAllGroups);
    StartPlayTimer();
    mGameMode = mModeBeforePause;
  } else {
    // 7. Pause.
    PauseAnims(true);
    PauseMusic(true);
    if (sounds) sounds->PauseAllSounds(true, kAllGroups);
    PausePlayTimer();
    // Saved before the mode changes: in the other order a resume would lead back to GM_PAUSED. A
    // pause during GM_TIMEOUT thus comes back to GM_TIMEOUT, not to GM_PLAY.
    mModeBeforePause = mGameMode;
    mGameMode = GM_PAUSED;
    if (showMenu) RunLua(str("table.insert(gCommandQueue, function() DoModal('scripts/pausemenu.lua') end)"));
  }
  // 8.
  mLastUpdateTime = PlatformTime();
}

// Relies on the toggle in DoPauseExt, so it must be called while the level is paused; from play it
// would start a pause. The update time is set to now, so that an elapsed time taken from it does
// not include the pause.
void TGameLevel::Resume() {
  DoPauseExt(true);
  if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) wm->SetFocus(this);
  mLastUpdateTime = PlatformTime();
}

// Pauses or releases every animated sprite among the objects; other kinds are passed over, and the
// kind check is what makes the static_cast valid. The disc jockey and the active waitress are
// handled on their own.
void TGameLevel::PauseAnims(bool pause) {
  mAnimsPaused = pause;
  for (const auto& object : mObjects)
    if (object && object->IsKindOf(CV40::TAnimatedSprite40::ClassId()))
      static_cast<CV40::TAnimatedSprite40*>(object.get())->Pause(pause, -1);
  if (mMusicTable) mMusicTable->PauseDj(pause);
  if (mActiveWaitress) mActiveWaitress->Pause(pause, -1);
}

void TGameLevel::SetPlayModeFromWeddingPlanning() {
  mGameMode = GM_PLAY;
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  if (wm) {
    wm->SetFocus(this);
    wm->InvalidateScreen();
  }
  // Moves the update time to now, so that an elapsed time taken from it leaves out the planning.
  mLastUpdateTime = PlatformTime();
  PauseAnims(false);
}

// ---------------------------------------------------------------- music

void TGameLevel::PlayMusic() {
  // mMusicStopped tells killed music, which has to be played anew, from paused music, which can go
  // on where it was. PauseMusic chooses by it.
  mMusicStopped = false;
  if (mFastMusicOn)
    PlayFastMusic();
  else if (mSlowMusic)
    mSlowMusic->Play(true, 0);
}

// Pauses or releases whichever track mFastMusicOn selects. When StopMusic has killed the track
// there is nothing to release, so a resume goes through PlayMusic and starts it again.
void TGameLevel::PauseMusic(bool pause) {
  mMusicPaused = pause;
  if (!pause && mMusicStopped) {
    PlayMusic();
  } else if (mFastMusicOn) {
    PauseFastMusic(pause);
  } else if (mSlowMusic) {
    mSlowMusic->Pause(pause);
  }
}

void TGameLevel::StopMusic() {
  mMusicStopped = true;
  if (mFastMusicOn)
    StopFastMusic();
  else if (mSlowMusic)
    mSlowMusic->Kill();
}

void TGameLevel::PlayFastMusic() {
  // The fast tracks load when they are first needed.
  std::shared_ptr<CV52::TSound>& track = mFastMusicIndex == 1 ? mFastMusic2 : mFastMusic1;
  // `track` is a reference to the member, so the loaded sound stays there and the next call does
  // not load it again. Index 1 means the second track and its file, any other index the first.
  if (!track) track = CV40::TSound_Get(mFastMusicIndex == 1 ? mFastMusic2File : mFastMusicFile, false, kMusicGroup);
  // Played once through, unlike the slow track, which loops.
  if (track) track->Play(false, 0);
}

// Pausing and stopping do not load anything: a fast track that has not been played yet is still
// null and is left alone.
void TGameLevel::PauseFastMusic(bool pause) {
  const std::shared_ptr<CV52::TSound>& track = mFastMusicIndex == 1 ? mFastMusic2 : mFastMusic1;
  if (track) track->Pause(pause);
}

void TGameLevel::StopFastMusic() {
  const std::shared_ptr<CV52::TSound>& track = mFastMusicIndex == 1 ? mFastMusic2 : mFastMusic1;
  if (track) track->Kill();
}

// Plays the effects of a won level: three bursts at random points and one full-screen script.
// Venue 5 at level 9 gets the end-of-game pair; any other level gets the pair numbered by its
// venue, such as fx/fx_end_of_level_2.lua.
void TGameLevel::StartWinAnimation() {
  const int venue = CurrentVenue();
  const bool last = venue == 5 && CurrentLevel() == 9;
  const str burst = last ? str("fx/fx_end_of_game.lua") : str::getFormatted("fx/fx_end_of_level_%d.lua", venue);
  const str screen =
      last ? str("fx/fx_end_of_game_fullscreen.lua") : str::getFormatted("fx/fx_end_of_level_%d_fullscreen.lua", venue);
  // Each axis between bounds padded by its own device padding.
  const int padX = CV52::THandheldPlatform::GetDevicePaddingX();
  const int padY = CV52::THandheldPlatform::GetDevicePaddingY();
  for (int i = 0; i < 3; ++i) {
    SSpecialEffectScriptParams params;
    params.mPos.x = static_cast<float>(Utilities::GetRandomRange(TUnit(106) + padX, TUnit(746) + padX));
    params.mPos.y = static_cast<float>(Utilities::GetRandomRange(TUnit(106) + padY, TUnit(534) + padY));
    mLastWinBursts[static_cast<size_t>(i)] = params.mPos;
    // The record lasts only for this turn of the loop. That is enough, because the manager reads
    // it while the script starts and mFollowPos, the one pointer that is followed later, stays
    // null.
    mEffects.AddSpecialEffectScript(burst, &params);
  }
  mEffects.AddSpecialEffectScript(screen, nullptr);
}

// Volumes are in thousandths, so 1000 is full and 500 half. A negative step begins with a fade-out
// that HandleMusicFadeUpdate turns into a fade-in of the fast music up to `target`; a step of 0 or
// more only rises.
void TGameLevel::StartMusicFade(int32_t current, int32_t target, int32_t step) {
  mMusicFadeCurrent = current;
  mMusicFadeTarget = target;
  mMusicFadeStep = step;
  mMusicFadeActive = true;
}

// Moves the fade by one step per call and sets the music group's volume from it.
void TGameLevel::HandleMusicFadeUpdate() {
  mMusicFadeCurrent += mMusicFadeStep;
  if (mMusicFadeStep >= 0) {
    // The last step is cut to the target: 980 with a step of 50 and a target of 1000 ends at 1000,
    // not 1030.
    if (mMusicFadeCurrent >= mMusicFadeTarget) {
      mMusicFadeCurrent = mMusicFadeTarget;
      mMusicFadeActive = false;
    }
  } else if (mMusicFadeCurrent <= 0) {
    // Starts the rise two steps below silence: a step of -50 gives -100 and then a step of 50, so
    // the next two calls bring the value to -50 and 0, and the third to 50.
    mMusicFadeCurrent = 2 * mMusicFadeStep;
    mMusicFadeStep = -mMusicFadeStep;
    // The old music goes first: the fast track belongs to the same group and would be killed as
    // well if it were started before this.
    if (CV52::TSoundManager* sounds = CV52::TSoundManager::GetInstance()) sounds->KillAllSounds(kMusicGroup);
    PlayFastMusic();
  }
  if (CV52::TSoundManager* sounds = CV52::TSoundManager::GetInstance())
    sounds->SetTypeVolume(kMusicGroup, static_cast<float>(mMusicFadeCurrent) / 1000.0f);
}

// ---------------------------------------------------------------- upgrades

void TGameLevel::SetUpgrade(int id) {
  // Each upgrade adds to what is already there and repeats are not noticed, so applying an id
  // twice counts twice. Ids outside 1 to 32, and those in range with no case below, change
  // nothing.
  if (id < 1 || id > 32) return;
  switch (id) {
    case 1:
    case 2:
      mAppetizerPoints += 10;
      break;
    case 3:
    case 4:
      mDinnerPoints += 10;
      break;
    case 5:
    case 19:
      ChangeChairTextureAtAllTables(str("tables/chair_upgrade"));
      mPatienceUpgradeBonus += 4000;
      break;
    case 7:
    case 8:
      mCakePoints += 10;
      break;
    case 11:
    case 12:
      mSongPoints += 20;
      break;
    case 13:
    case 14:
      mDrinkPoints += 20;
      break;
    case 17:
    case 18:
      mDancePoints += 10;
      break;
    case 24:
    case 25:
      // Adds the gap between two speed tiers instead of setting a speed. With tiers 100, 120 and
      // 150 and a start of 100, id 24 adds 20 and id 25 adds 30, so the two reach 150 in either
      // order.
      mWaitressSpeed += id == 24 ? mWaitressSpeeds[1] - mWaitressSpeeds[0] : mWaitressSpeeds[2] - mWaitressSpeeds[1];
      // A story level applies its upgrades before the characters exist.
      if (mArcade)
        for (const auto& character : mWaitresses) character->mSpeed = static_cast<float>(TUnit(mWaitressSpeed));
      break;
    case 31:
    case 32:
      mPlannerSpeed += id == 31 ? mPlannerSpeeds[1] - mPlannerSpeeds[0] : mPlannerSpeeds[2] - mPlannerSpeeds[1];
      if (mArcade && !mWaitresses.empty()) mWaitresses.front()->mSpeed = static_cast<float>(TUnit(mPlannerSpeed));
      break;
    default:
      break;
  }
}

bool TGameLevel::IsUpgradeAvailable(int id) {
  // Only the slots up to the current level count: level 3 looks at the first three, level 0 at
  // none. The clamp keeps a level beyond the slot count inside the array.
  const int32_t count = std::min<int32_t>(std::max<int32_t>(CurrentLevel(), 0), kUpgradeSlots);
  for (int32_t i = 0; i < count; ++i)
    if (mVenueUpgrades[static_cast<size_t>(i)] == id) return true;
  return false;
}

// Applies the venue's stored upgrades again, one slot for each level already reached. A slot that
// was never stored reads as 0, which SetUpgrade ignores.
void TGameLevel::LoadUpgrade() {
  ReadUpgradeSlots(str::getFormatted("levelUpgrade%d", CurrentVenue()), mUser, mVenueUpgrades);
  // Zeroed first because SetUpgrade adds to it; a bonus left from before would be counted again.
  mPatienceUpgradeBonus = 0;
  const int32_t count = std::min<int32_t>(CurrentLevel(), kUpgradeSlots);
  for (int32_t i = 0; i < count; ++i) SetUpgrade(mVenueUpgrades[static_cast<size_t>(i)]);
}

void TGameLevel::OpenArcadeUpgrade() {
  HandleGuestMouseUpAction();
  // A second request during the wait is dropped; it would save GM_WAITING_UPGRADE as the mode to
  // come back to, and the level would not leave the wait.
  if (mGameMode == GM_WAITING_UPGRADE) return;
  RunLua(QueueDialogText(str("scripts/upgradeswindow.lua"), str(), str(), str()));
  mModeBeforePause = mGameMode;
  mGameMode = GM_WAITING_UPGRADE;
  // Opens the exchange with the upgrade window: the wait lasts until this preference is 0, and the
  // choice is then read from "arcadeUpgrade".
  SetPrefInt("waitingUpgrade", 1, mUser);
}

void TGameLevel::HandleWaitingUpgradeUpdate(int elapsed) {
  (void)elapsed;
  // 1.
  if (PrefInt("waitingUpgrade", 1, mUser) != 0) return;
  // 2.
  const int32_t upgrade = PrefInt("arcadeUpgrade", -1, mUser);
  if (upgrade >= 0) SetUpgrade(upgrade);
  // Cleared once read, so that a later wait that ends without a choice finds -1 and does not apply
  // this upgrade again.
  SetPrefInt("arcadeUpgrade", -1, mUser);
  // 3.
  mGameMode = mModeBeforePause;
  // 4.
  if (upgrade >= 0) {
    if (mArcadeUpgradesTaken < kUpgradeSlots) {
      // mArcadeUpgradesTaken is both the number stored and the next free slot. The whole array is
      // written each time, so the slots on disk match the ones in memory.
      mVenueUpgrades[static_cast<size_t>(mArcadeUpgradesTaken)] = upgrade;
      ++mArcadeUpgradesTaken;
      WriteUpgradeSlots(str("arcadeUpgradeFlag"), mUser, mVenueUpgrades);
    } else {
      CV52::jxWriteDbg(str::getFormatted(
          "TGameLevel: arcade upgrade %d applied but not stored; the ten upgrade slots are full", upgrade));
    }
    // Counts down for every choice made, also for one that found no free slot.
    --mArcadeUpgradesLeft;
  }
  // 5. Taken out of the tree only, the window would never be deleted: the
  // window manager takes it out and deletes it once no message holds it.
  if (mArcadeUpgradesLeft <= 0)
    if (CV52::TWindow* window = GetChildWindow(str("upgrade"), 1)) {
      if (CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance()) {
        wm->SafeDestroyWindow(window);
      } else {
        // Unlinked before it is deleted, so that the level does not keep a child that no longer
        // exists.
        OrphanChild(window);
        delete window;
      }
    }
}

// ---------------------------------------------------------------- boosts

void TGameLevel::UseBoost(str id) {
  // Spends one boost, at most once per level. All the checks come before the first change, so a
  // request that is turned down leaves the level and the inventory as they were.
  if (mBoostUsed) return;
  // Only a boost the player owns is spent: a script that asks for one the
  // inventory does not hold, or holds none of, changes nothing.
  TGameplayBoostManager* boosts = TGameplayBoostManager::GetInstance();
  const TGameplayBoost* boost = boosts ? boosts->GetBoostFromITunesID(id) : nullptr;
  if (!boost) {
    CV52::jxWriteDbg("TGameLevel::UseBoost: no boost for " + CV52::jxLogExcerpt(id) + "; nothing used");
    return;
  }
  if (boost->GetCount() <= 0) {
    CV52::jxWriteDbg("TGameLevel::UseBoost: the player owns no " + CV52::jxLogExcerpt(boost->GetID()) +
                     "; nothing used");
    return;
  }
  // The count is kept under the boost's own id, which is not the store id the script passes in.
  const str owned = boost->GetID();
  mBoostUsed = true;
  // DoPauseExt returns at once while this is false, so the level cannot be paused once the boost
  // has started.
  mPauseAllowed = false;
  mEffects.AddSpecialEffectScript(str("fx/fx_boost_to_the_dancefloor.lua"), nullptr);
  FixEventsByBoost();
  mDanceTimer = kDanceTimer;
  mDanceTimerArmed = true;
  boosts->DecrementBoostCount(owned, 1);
}

// Brings the boost button's extras up to date with the inventory and the free offer. They are
// children of the parent window, so without a parent nothing is done.
void TGameLevel::RefreshBoostButton() {
  CV52::TWindow* parent = GetParent();
  if (!parent) return;
  TGameplayBoostManager* boosts = TGameplayBoostManager::GetInstance();
  const int count = boosts ? boosts->GetBoostCount(str("boost_1")) : 0;
  if (CV52::TWindow* image = parent->GetChildWindow(str("boostCountImage"), -1)) {
    if (CV52::TText* text = AsTextWindow(parent->GetChildWindow(str("boostCount"), -1)))
      text->SetText(str::getFormatted("<outline size='%d' color='000000'>%d</outline>", static_cast<int>(TUnit(2)),
                                      count));
    // The badge shows only for a count above 0; at 0 its text is still updated, but the image is
    // hidden.
    if (count > 0)
      ShowButton(str("boostCountImage"));
    else
      HideButton(str("boostCountImage"));
    (void)image;
  }
  if (OfferFreeBoost()) {
    ShowButton(str("boostGlow"));
    ShowButton(str("boostArrow"));
  } else {
    HideButton(str("boostGlow"));
    HideButton(str("boostArrow"));
  }
}

bool TGameLevel::BoostButtonAllowed() {
  // Once per level, and only while somebody is in the room to be sent to
  // the dance floor.
  if (mBoostUsed) return false;
  return std::any_of(mGuests.begin(), mGuests.end(), [](const TWeddingGuest* guest) {
    return guest && guest->mVisible;
  });
}

bool TGameLevel::OfferFreeBoost() {
  TSettings* settings = TSettings::GetInstance();
  // The offer ends for good once the settings record the free boost as received; without settings
  // there is no offer.
  if (!settings || settings->GetFreeBoostReceived()) return false;
  return FreeBoostLevel(settings->GetCurrentVenue(), settings->GetCurrentLevel());
}

// Venue 1 qualifies from level index 6 on and each later venue from its first level: (1, 5) is
// false, (1, 6) and (2, 0) are true.
bool TGameLevel::FreeBoostLevel(int venue, int levelIndex) { return venue > 1 || (venue == 1 && levelIndex > 5); }

// ---------------------------------------------------------------- cheats

void TGameLevel::EndByCheat(GameMode result) {
  // The result is not entered at once: it waits in mPendingResult while the mode is GM_TIMEOUT and
  // the timer is short.
  mPendingResult = result;
  mGameMode = GM_TIMEOUT;
  mTimeoutTimer = 100;
}

void TGameLevel::CheatWinLevel() {
  // Marks every guest as done and sets the score to exactly the goal, even when it was higher,
  // before the end is started.
  mGuestsDone = mGuestCount;
  SetLevelScore(GetScoreTable().mGoalScore);
  EndByCheat(GM_WON);
}

void TGameLevel::CheatWinExpert() {
  mGuestsDone = mGuestCount;
  SetLevelScore(GetScoreTable().mExpertScore);
  EndByCheat(GM_WON);
}

void TGameLevel::CheatLoseLevel() { EndByCheat(GM_LOST); }

void TGameLevel::AddCheatPoints(int32_t points) {
  AddLevelScore(points);
}

// Adds only what is missing: 300 points with a goal of 1000 gain 700. A score at or above the goal
// is left alone, and the level goes on.
void TGameLevel::CheatGoalPoints() {
  if (GetScoreTable().GetScore() < GetScoreTable().mGoalScore) AddCheatPoints(GetScoreTable().mGoalScore - GetScoreTable().GetScore());
}

void TGameLevel::CheatExpertPoints() {
  if (GetScoreTable().GetScore() < GetScoreTable().mExpertScore)
    AddCheatPoints(GetScoreTable().mExpertScore - GetScoreTable().GetScore());
}

void TGameLevel::CheatPoints() { AddCheatPoints(500); }

void TGameLevel::DumpEndedMetrics() { DumpMetricsData(GM_ENDED); }

// ---------------------------------------------------------------- clean-up

namespace {

// Takes the sprite out of its parent's children but does not release it: the caller's own pointer
// still holds it. A null sprite or one without a parent is passed over.
void Detach(const std::shared_ptr<CV52::TSprite>& sprite) {
  if (sprite && sprite->mParent) sprite->mParent->RemoveChild(sprite);
}

}  // namespace

void TGameLevel::CleanLevel() {
  // Emptied first: these are plain pointers, which would dangle once the objects are released
  // further down.
  mDepthSprites.clear();
  if (mParticles) mParticles->Shutdown();
  // The objects of later classes (the disaster, the exit sign, the
  // planner's table, the stations, the panels) are detached here in their
  // place as they are built.
  Detach(mFire);
  Detach(mDisasterEvent);
  Detach(mChef);
  Detach(mCakeTable);
  Detach(mHintBox);
  Detach(mTalkBubble);
  Detach(mLoadingBox);
  Detach(mMenu);

  // The table leaves the level while it is still in the tree. It is not released here, because the
  // destructor still reads its score.
  mScoreTable->LeaveLevel();
  Detach(mScoreTable);
  if (!mSlowMusicFile.empty() && mSlowMusic) mSlowMusic->Kill();
  // The fast tracks load on first use, so either may be null even though its file name is set.
  if (!mFastMusicFile.empty() && mFastMusic1) mFastMusic1->Kill();
  if (!mFastMusic2File.empty() && mFastMusic2) mFastMusic2->Kill();
  Detach(mLovePotion);
  if (mBlaster) Detach(mBoostMeter);
  // No list may keep a character, a guest or a table the objects' release
  // below ends: a later pause or depth sort walks them.
  mHeldGuest = nullptr;
  mOriginChair = nullptr;
  mHoveredChair = nullptr;
  for (const auto& waitress : mWaitresses) Detach(waitress);
  mWaitresses.clear();
  mActiveWaitress.reset();
  // The guests themselves go with the objects (their icons with them); a
  // guest may already be gone here, so none is looked at.
  mGuests.clear();
  mActiveGuests.clear();
  mWaitingSlots.fill(nullptr);
  mWaitingOverflow.clear();
  mDanceFloor.fill(nullptr);
  for (const auto& table : mTables) Detach(table);
  mTables.clear();
  // Each object is held by its parent and by mObjects, so it is detached first and the list
  // cleared afterwards; clearing alone would leave the parent holding it.
  for (const auto& object : mObjects) Detach(object);
  mObjects.clear();
}

// Finds who sits on a seat, or null. Seats run from 0 to mNumSeats - 1, so a table of eight takes
// 0 to 7. The score table is asked for its own guest first; if it has none there, the common list
// is searched as for any other table.
TWeddingGuest* TGameLevel::GetGuest(TWeddingTable* table, int seat) const {
  if (!table || seat < 0 || seat >= table->mNumSeats) return nullptr;
  if (table == mScoreTable.get())
    if (TWeddingGuest* own = mScoreTable->GetGuest(seat)) return own;
  for (TWeddingGuest* guest : mGuests)
    if (guest && guest->GetCurrentTable() == table && guest->GetSeatIndex() == seat) return guest;
  return nullptr;
}

// Takes the first match in table order, then seat order: a guest of type 6, 7 or 8 whose current
// need is not already kNeedRowdy. The search goes through GetGuest, so a guest without a seat is
// not found, and the answer is null when nobody fits.
TWeddingGuest* TGameLevel::GetNextToBeRowdyBrideMaid() const {
  for (const auto& shared : mTables) {
    TWeddingTable* table = shared.get();
    if (!table) continue;
    for (int seat = 0; seat < table->mNumSeats; ++seat) {
      TWeddingGuest* guest = GetGuest(table, seat);
      if (guest && guest->mGuestType >= 6 && guest->mGuestType <= 8 &&
          guest->GetCurrentNeed() != TWeddingGuest::kNeedRowdy)
        return guest;
    }
  }
  return nullptr;
}
