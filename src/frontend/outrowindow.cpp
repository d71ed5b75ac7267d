/*
 * Presents a finished level's result as a timed show of three stars, with turning rays, particle
 * bursts and counting scores. PostChildrenInit decides lost, won or expert once, fills in texts
 * and pictures, builds the sprites and notes the opening time. From then on OnTaskAnimate works
 * out the show's state from the seconds since opening, and PostDraw paints what the last tick
 * left. The rays are centred on the stars' rectangles, so the stars must be built and placed
 * first.
 */
#include "frontend/outrowindow.h"

#include <cmath>

#include "app/settings.h"
#include "base/debug.h"
#include "base/random.h"
#include "core/anim/animated_texture.h"
#include "core/render/renderer.h"
#include "core/sound/sound.h"
#include "core/sprite/animated_sprite.h"
#include "core/sprite/draw_state.h"
#include "core/sprite/sprite.h"
#include "core/stringtable.h"
#include "core/task.h"
#include "core/texture/texture.h"
#include "core/window/image.h"
#include "core/window/screen.h"
#include "core/window/text_window.h"
#include "core/window/window_manager.h"
#include "core/window/window_script.h"
#include "core/window/window_types.h"
#include "gameplay/burst/spriteparticle.h"
#include "gameplay/gamelevel.h"
#include "gameplay/lookups.h"
#include "gameplay/scoretable.h"
#include "gameplay/unit.h"
#include "mobile/utilities/uiutilities.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

// What the string table answers for an identifier it does not have.
constexpr const char* kOutroMissingText = "#####";

// The per-star constants, star 1 to 3 (seconds; the scales are factors).
constexpr float kFillStart[TOutroWindow::kStars] = {3.0f, 3.75f, 4.5f};
constexpr const char* kFillSound[TOutroWindow::kStars] = {"audio/sfx/bonus_points_2?group=0",
                                                         "audio/sfx/bonus_points_3?group=0",
                                                         "audio/sfx/bonus_points_4?group=0"};
// The stars share one sequence, each 0.75 s after the one before. For star 2 the fill starts at
// 3.75, the rays and the burst at 4.0 and the pulse at 4.25, so a change to one table usually
// needs the same shift in the others.
constexpr float kWheelOfRaysDelay[TOutroWindow::kStars] = {3.25f, 4.0f, 4.75f};
constexpr float kWheelOfRaysFadeInTime = 0.175f;
constexpr float kWheelOfRaysHoldTime = 1.0f;
// Star 1's rays are gone at 3.25 + 0.175 + 1.0 + 0.35 = 4.775 s.
constexpr float kWheelOfRaysFadeOutTime = 0.35f;
// Star 1 never bursts.
constexpr float kBurstTime[TOutroWindow::kStars] = {0.0f, 4.0f, 4.75f};
constexpr float kStarScaleDelay[TOutroWindow::kStars] = {3.5f, 4.25f, 5.0f};
constexpr float kStarMinScaleAmount = 1.0f;
constexpr float kStarMaxScaleAmount = 1.6f;
constexpr float kStarScaleGrowTime = 0.25f;
// With a hold of 0 the growth runs straight into the shrinking: star 1 reaches 1.6 at 3.75 s and
// is back at 1.0 at 4.0 s.
constexpr float kStarScaleScaleHoldTime = 0.0f;
constexpr float kStarScaleScaleDownTime = 0.25f;
// The rays turn one radian a second, kept within one turn.
constexpr float kOutroTurn = 6.2831855f;
// The score labels are refreshed at most this often.
constexpr float kOutroLabelRefreshSeconds = 0.05f;
// Where star 1 stands, and how far apart the stars are, in design units.
constexpr float kStarX = 372.0f;
constexpr float kStarY = 140.0f;
// The three stars stand at 372, 480 and 588 design units.
constexpr float kStarSpacing = 108.0f;

enum EOutroChildKind { kAnyChild, kTextChild, kImageChild };

struct SOutroChild {
  const char* mName;
  EOutroChildKind mKind;
};

// One table serves both the report in PostChildrenInit and the check in Child. SetChildText uses
// the cast to a text window without testing it, so a name given to it must stand here as
// kTextChild; an unlisted name counts as kAnyChild and would pass the check whatever its type.
constexpr SOutroChild kOutroChildren[] = {
    {"level_number", kTextChild},    {"yourscore_value", kTextChild}, {"totalscore_value", kTextChild},
    {"dialogBody", kTextChild},      {"briselSpeechText", kTextChild}, {"pemmaSpeechText", kTextChild},
    {"pemmaDialogBody", kAnyChild},  {"leftImage", kImageChild},      {"rightImage", kImageChild},
    {"expertBadge", kAnyChild},
};

EOutroChildKind KindOfOutroChild(const char* name) {
  for (const SOutroChild& child : kOutroChildren)
    if (str(child.mName) == name) return child.mKind;
  return kAnyChild;
}

// A null window is of no kind, so a failed lookup can be passed straight in.
bool IsOutroChildOfKind(CV52::TWindow* window, EOutroChildKind kind) {
  if (!window) return false;
  if (kind == kTextChild) return window->GetCast<CV52::TText>() != nullptr;
  if (kind == kImageChild) return window->GetCast<CV52::TImage>() != nullptr;
  return true;
}

// The platform's seconds between two of its uint32 millisecond readings;
// unsigned, so a wrap in between still counts forward.
float OutroSecondsBetween(uint32_t from, uint32_t to) { return static_cast<float>(to - from) / 1000.0f; }

// The "neutral" draw state the dialog measures under: offset 0, alpha 1,
// scale 1.
CV52::TDrawSpec OutroSpec(float x, float y, float alpha, float scale) {
  return CV52::TDrawSpec(CV52::TVec2(x, y), alpha, scale, 0);
}

// Venue 3 and level 2 with "winText%d.%d" ask for "winText3.2". Without a string table the answer
// is the same marker a missing entry gives, so callers have one case to handle.
str OutroText(CV52::TStringTable* strings, const char* format, int venue, int level) {
  if (!strings) return str(kOutroMissingText);
  return strings->GetString(str::getFormatted(format, venue, level));
}

// The second speaker's text of a level, or the missing-entry text. Most
// levels have none: a label that is absent is no fault here, so it is asked
// for without the missing-label line.
str OutroSecondSpeakerText(CV52::TStringTable* strings, int venue, int level) {
  const str id = str::getFormatted("winTextPemma%d.%d", venue, level);
  if (!strings || !strings->Has(id)) return str(kOutroMissingText);
  return strings->GetString(id);
}

// What "LevelLost" is once its dialog is gone: a call does nothing, says so
// in one line and answers false, the Lua boolean a script tests.
bool OutroLevelLostAfterTheDialog() {
  CV52::jxWriteDbg("ERROR Lua global LevelLost: its object is gone; the call does nothing and answers false");
  return false;
}

// A design length in device pixels, unrounded.
float OutroUnits(float units) {
  // With a device scale of 2 and a logical unit scale of 1, the star spacing of 108 becomes 216
  // pixels.
  return units * CV52::THandheldPlatform::GetDeviceScale() / TUnitGetLogicalUnitScale();
}

}  // namespace

TOutroWindow::TOutroWindow() {
  if (lua_State* L = CV52::jxWindowScriptState())
    CV52::jxLuaBind(L, "LevelLost", this, &TOutroWindow::LevelLost, mLiveness.Token());
  else
    CV52::jxWriteDbg("TOutroWindow: no window script; its Lua global LevelLost is not registered");
  // The sounds are fetched when the dialog is made, ahead of the first fill at 3.0 s; an empty
  // handle is skipped when its star fills.
  for (int i = 0; i < kStars; ++i) mStarSounds[static_cast<size_t>(i)] = CV52::TSound::Get(str(kFillSound[i]), true);
}

// The global is bound again after the unbinding and not left nil, so a script that calls LevelLost
// later still finds a function.
TOutroWindow::~TOutroWindow() {
  // Only while the global is still this dialog's: a newer dialog keeps its
  // own.
  if (lua_State* L = CV52::jxWindowScriptState())
    if (CV52::jxLuaUnbindIfBoundTo(L, "LevelLost", mLiveness.Token()))
      CV52::jxLuaBind(L, "LevelLost", &OutroLevelLostAfterTheDialog);
}

void TOutroWindow::RegisterWindowType() {
  CV52::jxTypeCatalogue().AddWindowType(str(kWindowTypeName), ClassId());
}

// A child of the wrong kind is answered like a missing one, so callers test a single pointer.
CV52::TWindow* TOutroWindow::Child(const char* name) {
  CV52::TWindow* window = GetChildWindow(str(name), -1);
  return IsOutroChildOfKind(window, KindOfOutroChild(name)) ? window : nullptr;
}

void TOutroWindow::SetChildText(const char* name, const str& text) {
  if (CV52::TWindow* window = Child(name)) window->GetCast<CV52::TText>()->SetText(text);
}

void TOutroWindow::HideChild(const char* name) { UIUtilities::ShowWindow(Child(name), false); }

void TOutroWindow::SetYourScoreLabel(int score) { SetChildText("yourscore_value", str::getFormatted("%d", score)); }

void TOutroWindow::SetTotalScoreLabel(int score) { SetChildText("totalscore_value", str::getFormatted("%d", score)); }

void TOutroWindow::SetImage(const str& child, const str& picture) {
  CV52::TImage* image = CV52::TWindow::GetCast<CV52::TImage>(GetChildWindow(child, -1));
  if (image) image->SetTexture(CV52::TTexture::Get(picture), 1.0f);
}

// The level is looked up from the screen at each call and no pointer to it is kept, so a level
// that has gone cannot be reached through an old one. A break at any step of the way gives null.
TGameLevel* TOutroWindow::GetGameWindow() {
  CV52::TWindowManager* wm = CV52::TWindowManager::GetInstance();
  CV52::TWindow* root = wm ? wm->GetScreen() : nullptr;
  if (!root) return nullptr;
  return CV52::TWindow::GetCast<TGameLevel>(root->GetChildWindow(str(TGameLevel::kWindowTypeName), -1));
}

// This is the same comparison PostChildrenInit makes, but on the score at the time of the call.
// Without a level window the answer is false, which agrees with the zeros used there (0 < 0).
bool TOutroWindow::LevelLost() {
  TGameLevel* level = GetGameWindow();
  return level && level->GetScoreTable().GetScore() < level->GetScoreTable().mGoalScore;
}

void TOutroWindow::PostChildrenInit(CV52::TWindowStyle& style) {
  CV52::TWindow::PostChildrenInit(style);
  // A child the script left out is named once; every later use skips it.
  for (const SOutroChild& child : kOutroChildren) {
    CV52::TWindow* window = GetChildWindow(str(child.mName), -1);
    if (!window)
      CV52::jxWriteDbg(str::getFormatted("TOutroWindow: the dialog has no child \"%s\"; it is left out", child.mName));
    else if (!IsOutroChildOfKind(window, child.mKind))
      CV52::jxWriteDbg(str::getFormatted("TOutroWindow: the dialog's child \"%s\" is not a %s window; it is left out",
                                         child.mName, child.mKind == kTextChild ? "text" : "picture"));
  }
  // 1. The level number, one-based.
  TSettings* settings = TSettings::GetInstance();
  const int venue = settings ? settings->GetCurrentVenue() : 0;
  // The stored level counts from zero. Stored level 1 in venue 3 gives the label "3.2" and also
  // the string identifiers built below, so the one addition serves both.
  const int level = settings ? settings->GetCurrentLevel() + 1 : 1;
  SetChildText("level_number", str::getFormatted("%d.%d", venue, level));
  // 2. The level's score.
  TGameLevel* game = GetGameWindow();
  mLevelScore = game ? game->GetScoreTable().GetScore() : 0;
  // The labels open at 0 because OnTaskAnimate counts them up later; the real values wait in
  // mLevelScore and mTotalScore.
  SetYourScoreLabel(0);
  // 3. The total the level stored just before it opened the dialog.
  mTotalScore = PrefInt(str("totalScore"), -1, settings ? settings->GetCurrentUser() : -1);
  SetTotalScoreLabel(0);
  // 4.
  const int32_t goal = game ? game->GetScoreTable().mGoalScore : 0;
  const int32_t expertGoal = game ? game->GetScoreTable().mExpertScore : 0;
  // 5. The second speaker's text of this level.
  CV52::TStringTable* strings = Strings();
  const str pemmaText = OutroSecondSpeakerText(strings, venue, level);
  // The text itself decides: an entry that is absent, or that holds just the marker, means a
  // single speaker.
  const bool secondSpeaker = pemmaText != kOutroMissingText;
  // The goal itself is enough: with a goal of 5000, a score of 4999 loses and 5000 wins. The
  // expert goal below is inclusive too.
  if (mLevelScore < goal) {
    // 6. Lost.
    mWon = false;
    // Star 3's steps test mExpert without looking at mWon, so a loss has to clear both.
    mExpert = false;
    SetChildText("dialogBody", OutroText(strings, "loseText%d.%d", venue, level));
    HideChild("pemmaDialogBody");
    HideChild("leftImage");
    SetImage(str("rightImage"), str("ui/outro/brisel_fail"));
    HideChild("expertBadge");
  } else {
    // 7. Won.
    mWon = true;
    mExpert = mLevelScore >= expertGoal;
    // With two speakers the pictures are the same for a plain and an expert win, and the badge and
    // the stars make the difference. With one speaker the right picture changes as well.
    if (secondSpeaker) {
      SetChildText("briselSpeechText", OutroText(strings, "winText%d.%d", venue, level));
      SetChildText("pemmaSpeechText", pemmaText);
      HideChild("dialogBody");
      SetImage(str("leftImage"), str("ui/outro/brisel_talk"));
      SetImage(str("rightImage"), str("ui/outro/pemma_talk"));
    } else {
      SetChildText("dialogBody", OutroText(strings, "winText%d.%d", venue, level));
      HideChild("pemmaDialogBody");
      HideChild("leftImage");
      SetImage(str("rightImage"), str(mExpert ? "ui/outro/brisel_expert" : "ui/outro/brisel_goal"));
    }
    if (!mExpert) HideChild("expertBadge");
  }
  // 8. The stars, in device pixels past the padding.
  const std::shared_ptr<CV52::TAnimatedTexture> fill = CV52::TAnimatedTexture::Get(str("ui/outro/starfill"), true);
  const float x = static_cast<float>(CV52::THandheldPlatform::GetDevicePaddingX()) + OutroUnits(kStarX);
  const float y = static_cast<float>(CV52::THandheldPlatform::GetDevicePaddingY()) + OutroUnits(kStarY);
  for (int i = 0; i < kStars; ++i) {
    auto& star = mStars[static_cast<size_t>(i)];
    // Each star has its own animated sprite over the one shared texture, so the fills can start at
    // different times.
    star = CV52::TAnimatedSprite::Create(0);
    star->SetTexture(fill);
    // Row 2 of the matrix holds the position, as vectors are rows here. Star 3 lands 2 * 108 = 216
    // design units to the right of star 1.
    star->mDrawSpec.mMatrix.m[2][0] = x + static_cast<float>(i) * OutroUnits(kStarSpacing);
    star->mDrawSpec.mMatrix.m[2][1] = y;
  }
  // 9. The rays, each on its star's centre.
  const std::shared_ptr<CV52::TTexture> rays = CV52::TTexture::Get(str("ui/outro/wheel_of_rays"));
  for (int i = 0; i < kStars; ++i) {
    // The rectangle depends on the star's texture and position, so this loop cannot be merged
    // ahead of the assignments above.
    const CV52::TRect r = NeutralRect(mStars[static_cast<size_t>(i)]);
    auto& ray = mRayWheels[static_cast<size_t>(i)];
    ray = CV52::TSprite::Create(0, rays);
    ray->mDrawSpec.mMatrix.m[2][0] = (static_cast<float>(r.left) + static_cast<float>(r.right)) / 2.0f;
    ray->mDrawSpec.mMatrix.m[2][1] = (static_cast<float>(r.top) + static_cast<float>(r.bottom)) / 2.0f;
  }
  // 10.
  mOpenTime = PlatformTime();
  // The opening time is read after the pictures are fetched, so that work does not eat into the
  // show. The states follow the clock and not a count of ticks, so a tick later than 16 ms makes
  // the motion coarser but not slower.
  StartWindowAnimation(16, CV52::TAnimTask::kRepeatFromNow);
}

// Measures the star where its own matrix puts it, at scale 1. The rays, the bursts and the scaled
// drawing all take the star's centre from here, which keeps them aligned while the star pulses.
CV52::TRect TOutroWindow::NeutralRect(const std::shared_ptr<CV52::TAnimatedSprite>& star) {
  return star ? star->GetRect(OutroSpec(0.0f, 0.0f, 1.0f, 1.0f), -1) : CV52::TRect();
}

// Works with two times: t, the seconds since opening, places the fills, fades, pulses and counts,
// while dt, the seconds since the last tick, drives what accumulates, the ray angles and the
// particles.
bool TOutroWindow::OnTaskAnimate() {
  const uint32_t now = PlatformTime();
  const float t = OutroSecondsBetween(mOpenTime, now);
  // There is no earlier tick to measure from the first time, so the step is 0 then.
  const float dt = mTicked ? OutroSecondsBetween(mLastTick, now) : 0.0f;
  const bool firstTick = !mTicked;
  mTicked = true;
  mLastTick = now;
  // 1. The fills, each once.
  const bool earned[kStars] = {true, mWon, mExpert};
  for (int i = 0; i < kStars; ++i) {
    const size_t s = static_cast<size_t>(i);
    // Star 1 fills even after a loss. The started flag is needed because t stays past the start
    // time on all later ticks. If the first tick came as late as 5.0 s, every earned star would
    // start in that one tick.
    if (mStarFillStarted[s] || !earned[i] || t < kFillStart[i]) continue;
    mStarFillStarted[s] = true;
    if (mStars[s]) mStars[s]->Play(str("main"));
    if (mStarSounds[s]) mStarSounds[s]->Play(false, 0.0f);
  }
  // 2. The bursts, each once.
  if (mWon && !mBurstDone[1] && t >= kBurstTime[1]) {
    // The index is the star's, counted from 0, so 1 is star 2. The flag is set because the time
    // test stays true from here on.
    mBurstDone[1] = true;
    CreateGoalStarParticles();
  }
  if (mExpert && !mBurstDone[2] && t >= kBurstTime[2]) {
    mBurstDone[2] = true;
    CreateExpertStarParticles();
  }
  // 3. The rays fade in, hold and fade out, turning all the while.
  for (int i = 0; i < kStars; ++i) {
    const size_t s = static_cast<size_t>(i);
    const float d = kWheelOfRaysDelay[i];
    const float f = kWheelOfRaysFadeInTime;
    const float h = kWheelOfRaysHoldTime;
    const float o = kWheelOfRaysFadeOutTime;
    // For star 1, t = 3.3375 gives 0.0875 / 0.175 = 0.5 on the way in, and t = 4.6 gives 1 - 0.175
    // / 0.35 = 0.5 on the way out. Past the last branch this starting 0 remains.
    float alpha = 0.0f;
    if (t <= d)
      alpha = 0.0f;
    else if (t <= d + f)
      alpha = (t - d) / f;
    else if (t <= d + f + h)
      alpha = 1.0f;
    else if (t <= d + f + h + o)
      alpha = 1.0f - (t - d - f - h) / o;
    // The fade is worked out for all three stars; those not earned are put back to 0 after the
    // loop, and DrawWheelOfRays skips them.
    mRayAlpha[s] = alpha;
    // The angle grows by the step even while the rays are invisible. An angle of 6.27 plus 0.016
    // passes a full turn and wraps to about 0.003, which looks the same.
    mRayAngle[s] = std::fmod(mRayAngle[s] + dt, kOutroTurn);
  }
  // 4.
  if (!mWon) mRayAlpha[1] = 0.0f;
  if (!mExpert) mRayAlpha[2] = 0.0f;
  // 5.
  mBursts.Update(dt);
  // 6. The pulses.
  for (int i = 0; i < kStars; ++i) {
    const float s = kStarScaleDelay[i];
    const float g = kStarScaleGrowTime;
    const float k = kStarScaleScaleHoldTime;
    const float r = kStarScaleScaleDownTime;
    const float lo = kStarMinScaleAmount;
    const float hi = kStarMaxScaleAmount;
    // For star 2 (delay 4.25), t = 4.4 gives p = 0.6 and a scale of 0.4 + 1.6 * 0.6 = 1.36; on the
    // way down t = 4.6 gives p = 0.4 and again 1.36. Outside the pulse the minimum stays.
    float scale = lo;
    if (t <= s) {
      scale = lo;
    } else if (t <= s + g) {
      const float p = (t - s) / g;
      scale = lo * (1.0f - p) + hi * p;
    } else if (t <= s + g + k) {
      scale = hi;
    } else if (t <= s + g + k + r) {
      const float p = (t - s - g - k) / r;
      scale = lo * p + hi * (1.0f - p);
    }
    // Outside the pulse this is exactly 1.0, which DrawScaledStar compares with == to take its
    // short path. A different minimum scale would end that.
    mStarScale[static_cast<size_t>(i)] = scale;
  }
  // 7.
  if (!mWon) mStarScale[1] = 1.0f;
  if (!mExpert) mStarScale[2] = 1.0f;
  // 8. The labels count up.
  if (firstTick || OutroSecondsBetween(mLastLabelRefresh, now) > kOutroLabelRefreshSeconds) {
    // Each count takes one second: a score of 12000 starting at 1.0 shows 6000 at t = 1.5. From
    // the end of that second the whole number is returned as it is, not through float, so large
    // scores are not rounded. The total starts at 2.0, when the level's score is complete.
    auto counted = [t](int32_t full, float start) {
      if (t < start) return 0;
      const float elapsed = t - start;
      if (elapsed >= 1.0f) return static_cast<int>(full);
      return static_cast<int>(static_cast<float>(full) * elapsed);
    };
    SetYourScoreLabel(counted(mLevelScore, 1.0f));
    SetTotalScoreLabel(counted(mTotalScore, 2.0f));
    // Moves only when the labels were set. With ticks 16 ms apart, 48 ms is still too soon and the
    // fourth tick, at 64 ms, refreshes.
    mLastLabelRefresh = now;
  }
  // The task keeps running after the show has ended, so the particles and the ray angles still
  // advance.
  return true;
}

// The turn has to be about the wheel's own centre. Rotation alone would swing the wheel around the
// screen's origin, since its position is already in the sprite's matrix.
void TOutroWindow::DrawWheelOfRays(const std::shared_ptr<CV52::TSprite>& ray, float angle, float alpha) {
  if (!ray || alpha <= 0.0f) return;
  const float px = ray->mDrawSpec.mMatrix.m[2][0];
  const float py = ray->mDrawSpec.mMatrix.m[2][1];
  // Row vectors: away from the wheel's position to the origin, turned, and
  // back, as one matrix: v' = (v - p) R + p = v R + (p - p R).
  CV52::TDrawSpec spec = OutroSpec(0.0f, 0.0f, alpha, 1.0f);
  spec.mMatrix = CV52::TMat3::GetRotation(angle);
  // GetRotation replaced the whole matrix, so the translation is filled in after it. For a wheel
  // at (100, 50) and half a turn, R negates both coordinates and the translation is (200, 100),
  // which brings the centre back to (100, 50).
  spec.mMatrix.m[2][0] = px - (px * spec.mMatrix.m[0][0] + py * spec.mMatrix.m[1][0]);
  spec.mMatrix.m[2][1] = py - (px * spec.mMatrix.m[0][1] + py * spec.mMatrix.m[1][1]);
  ray->DrawDevice(spec, -1);
}

void TOutroWindow::DrawScaledStar(const std::shared_ptr<CV52::TAnimatedSprite>& star, float scale) {
  if (!star) return;
  // At scale 1 both rectangles are the same: no offset.
  if (scale == 1.0f) {
    star->DrawDevice(OutroSpec(0.0f, 0.0f, 1.0f, 1.0f), -1);
    return;
  }
  const CV52::TRect one = NeutralRect(star);
  // Scaling can move the centre of the star's rectangle, so the star is measured at both scales
  // and shifted by the difference. If the centre is at 120 unscaled and at 150 scaled, dx is -30;
  // without it the star would drift as it pulses.
  const CV52::TRect scaled = star->GetRect(OutroSpec(0.0f, 0.0f, 1.0f, scale), -1);
  const float dx = (static_cast<float>(one.left) + static_cast<float>(one.right)) / 2.0f -
                   (static_cast<float>(scaled.left) + static_cast<float>(scaled.right)) / 2.0f;
  const float dy = (static_cast<float>(one.top) + static_cast<float>(one.bottom)) / 2.0f -
                   (static_cast<float>(scaled.top) + static_cast<float>(scaled.bottom)) / 2.0f;
  star->DrawDevice(OutroSpec(dx, dy, 1.0f, scale), -1);
}

void TOutroWindow::PostDraw() {
  CV52::TBegin2d pass;
  // The order of the three steps is the layering: rays at the back, particles over them, stars on
  // top. All of it has to happen before the pass is closed.
  for (int i = 0; i < kStars; ++i) {
    const size_t s = static_cast<size_t>(i);
    DrawWheelOfRays(mRayWheels[s], mRayAngle[s], mRayAlpha[s]);
  }
  mBursts.Draw(OutroSpec(0.0f, 0.0f, 1.0f, 1.0f));
  for (int i = 0; i < kStars; ++i) {
    const size_t s = static_cast<size_t>(i);
    DrawScaledStar(mStars[s], mStarScale[s]);
  }
  pass.Done();
}

// The star is an index from 0. Speeds are given in design units and converted here, so a burst
// spreads alike on different screens; scales and growth are factors and go in unchanged.
void TOutroWindow::Burst(int star, const char* picture, int count, float minScale, float maxScale, float minSpeed,
                         float maxSpeed, float minGrowth, float maxGrowth) {
  const std::shared_ptr<CV52::TAnimatedSprite>& source = mStars[static_cast<size_t>(star)];
  if (!source) return;
  const CV52::TRect r = NeutralRect(source);
  const CV52::TVec2 centre(static_cast<float>((r.left + r.right) / 2), static_cast<float>((r.top + r.bottom) / 2));
  KQParticle::TSpriteParticle::BurstSettings settings;
  // A minimum equal to its maximum leaves no spread: the count is exact, the tint is white and all
  // particles start at the star's centre. Variety comes from the ranges of scale, speed, delay and
  // fading.
  settings.mMinCount = settings.mMaxCount = count;
  settings.mMinTint = settings.mMaxTint = CV52::TColor(1.0f, 1.0f, 1.0f, 1.0f);
  settings.mMinPos = settings.mMaxPos = centre;
  settings.mMinScale = minScale;
  settings.mMaxScale = maxScale;
  settings.mMinSpeed = OutroUnits(minSpeed);
  settings.mMaxSpeed = OutroUnits(maxSpeed);
  settings.mAccel = CV52::TVec2(0.0f, 0.0f);
  settings.mMinAngle = settings.mMaxAngle = 0.0f;
  settings.mMinSpin = settings.mMaxSpin = 0.0f;
  // The delay spreads the particles' starts over half a second, so they do not appear all at once.
  settings.mMinDelay = 0.0f;
  settings.mMaxDelay = 0.5f;
  settings.mMinFadeIn = 0.05f;
  settings.mMaxFadeIn = 0.1f;
  settings.mMinHold = 0.03f;
  settings.mMaxHold = 0.05f;
  settings.mMinFadeOut = 0.2f;
  settings.mMaxFadeOut = 0.3f;
  settings.mMinScaleSpeed = minGrowth;
  settings.mMaxScaleSpeed = maxGrowth;
  CV52::TRandom random;
  // The particles go into mBursts, which OnTaskAnimate advances and PostDraw draws.
  KQParticle::TSpriteParticle::CreateBurst(mBursts, random, CV52::TSprite::Create(0, CV52::TTexture::Get(str(picture))),
                                           settings);
}

void TOutroWindow::CreateGoalStarParticles() {
  Burst(1, "ui/outro/star_particle_2", 24, 0.1f, 0.2f, 100.0f, 300.0f, 0.04f, 0.08f);
}

// Two bursts with the same ranges but different pictures mix into one of 64 particles, larger and
// faster than the 24 of the goal star.
void TOutroWindow::CreateExpertStarParticles() {
  Burst(2, "ui/outro/star_particle_1", 32, 0.2f, 0.4f, 300.0f, 500.0f, 0.12f, 0.24f);
  Burst(2, "ui/outro/star_particle_2", 32, 0.2f, 0.4f, 300.0f, 500.0f, 0.12f, 0.24f);
}
