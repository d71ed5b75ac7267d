// The level-end dialog (window type "OutroWindow", made by the window script
// "scripts/outro.lua" that a finished level opens): it fills in the level
// number, the winning or losing text and pictures, counts the level score
// and the profile's total score up from zero, and plays the three-star
// award over its children: each star fills in turn with its sound, a wheel
// of rays fades in and out behind it while it turns, the star pulses, and
// the goal and expert stars burst into star particles. It changes no game
// state.
//
// Star 1 is filled after every level; star 2 (the goal star) only when the
// level was won, star 3 (the expert star) only when its expert goal was
// reached. Without a level window the result counts as won and expert with
// score 0, goal 0 and expert goal 0.
//
// It offers the window scripts one Lua global, LevelLost, bound to the
// window with its liveness token: once the window is gone a call does
// nothing, answers false and writes one log line naming the global.
//
// The named children the window script gives it (found at any depth):
// "level_number", "yourscore_value", "totalscore_value", "dialogBody",
// "briselSpeechText", "pemmaSpeechText" (texts), "pemmaDialogBody",
// "leftImage", "rightImage" (pictures) and "expertBadge". Each one missing,
// or not of its kind, is reported in one line when the dialog opens and
// skipped from then on; the rest of the dialog works.
//
// Times are the platform's uint32 milliseconds, taken as unsigned
// differences, so a clock that wraps while the dialog is open does not stop
// it.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/str.h"
#include "core/classidentity.h"
#include "core/lua/binding.h"
#include "core/window/window.h"
#include "gameplay/burst/particlemanager.h"

namespace CV52 {
class TAnimatedSprite;
class TSound;
class TSprite;
class TWindowStyle;
}  // namespace CV52

class TGameLevel;

class TOutroWindow : public CV52::TWindow {
 public:
  static constexpr const char* kWindowTypeName = "OutroWindow";
  static constexpr int kStars = 3;

  TOutroWindow();
  ~TOutroWindow() override;

  JX_CLASS_IDENTITY(TOutroWindow, CV52::TWindow)
  // Enters "OutroWindow" into the type catalogue, for the window scripts
  // made afterwards (the executable does so before the engine starts).
  static void RegisterWindowType();

  // The base's steps, then the opening: level number, scores, goals, the
  // won or lost layout, the stars and rays placed, the 16 ms tick started.
  void PostChildrenInit(CV52::TWindowStyle& style) override;
  // The rays, the bursts and the stars over the children, in one 2D batch.
  void PostDraw() override;
  // One animation tick; true, so it repeats for the window's whole life.
  bool OnTaskAnimate() override;

  // True while a level window exists and its live score is below its goal.
  bool LevelLost();
  // The window named "GameWindow" anywhere under the root window when it
  // is a level; else null.
  TGameLevel* GetGameWindow();
  void SetYourScoreLabel(int score);
  void SetTotalScoreLabel(int score);
  // The picture of that name on the named picture child, at scale 1.
  void SetImage(const CV52::str& child, const CV52::str& picture);
  void DrawWheelOfRays(const std::shared_ptr<CV52::TSprite>& ray, float angle, float alpha);
  void DrawScaledStar(const std::shared_ptr<CV52::TAnimatedSprite>& star, float scale);
  void CreateGoalStarParticles();
  void CreateExpertStarParticles();
  // False once the window is gone (what its Lua global checks).
  std::shared_ptr<const bool> GetLivenessToken() const { return mLiveness.Token(); }

  bool mWon = false;
  bool mExpert = false;
  int32_t mLevelScore = 0;
  int32_t mTotalScore = 0;
  std::array<bool, kStars> mStarFillStarted{};
  std::array<bool, kStars> mBurstDone{};
  std::array<float, kStars> mStarScale{1.0f, 1.0f, 1.0f};
  std::array<float, kStars> mRayAlpha{};
  std::array<float, kStars> mRayAngle{};
  std::array<std::shared_ptr<CV52::TAnimatedSprite>, kStars> mStars;
  std::array<std::shared_ptr<CV52::TSprite>, kStars> mRayWheels;
  std::array<std::shared_ptr<CV52::TSound>, kStars> mStarSounds;
  uint32_t mLastLabelRefresh = 0;
  uint32_t mLastTick = 0;
  uint32_t mOpenTime = 0;
  KQParticle::TParticleManager mBursts;

 private:
  // The named child of the kind its use needs, else null (reported once,
  // when the dialog opens).
  CV52::TWindow* Child(const char* name);
  void SetChildText(const char* name, const CV52::str& text);
  void HideChild(const char* name);
  // The centre of a star's rectangle under the neutral draw state.
  CV52::TRect NeutralRect(const std::shared_ptr<CV52::TAnimatedSprite>& star);
  void Burst(int star, const char* picture, int count, float minScale, float maxScale, float minSpeed,
             float maxSpeed, float minGrowth, float maxGrowth);

  // Whether a tick has run (the first takes dt 0 and always refreshes the
  // labels).
  bool mTicked = false;
  CV52::TLiveness mLiveness;
};
