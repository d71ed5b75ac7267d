/*
 * Builds the score panel from five child sprites and keeps the numbers they show. The constructor
 * makes and attaches the children, and Initialize then gives them pictures, texts and places.
 * Points go through AddPoints to the stored score, the meter and the score board. The goal text is
 * not part of that path: it is rewritten when a pass or expert score is set.
 */
#include "gameplay/statuswidget.h"

#include <limits>

#include "base/color.h"
#include "core/platform.h"
#include "base/str.h"
#include "core/stringtable.h"
#include "core/texture/texture.h"
#include "gameplay/leveldisplay.h"
#include "gameplay/lookups.h"
#include "gameplay/scoreboard.h"
#include "gameplay/scoremeter.h"
#include "gameplay/unit.h"
#include "gameplay/weddingtext.h"
#include "shell/handheldplatform.h"

using CV52::str;

namespace {

float F(int v) { return static_cast<float>(v); }

}  // namespace

TStatusWidget::TStatusWidget(int layer)
    : TWeddingSprite(layer),
      mMeter(TScoreMeter::Create(layer)),
      mLabel(TWeddingText::Create(layer)),
      mLevelNumber(TLevelDisplay::Create(layer)),
      mScoreBoard(TScoreBoard::Create(layer)),
      mGoalText(TWeddingText::Create(layer)) {
  AddChild(mMeter);
  AddChild(mLabel);
  AddChild(mLevelNumber);
  AddChild(mScoreBoard);
  AddChild(mGoalText);
}

TStatusWidget::~TStatusWidget() = default;

std::shared_ptr<TStatusWidget> TStatusWidget::Create(int layer) { return std::make_shared<TStatusWidget>(layer); }

void TStatusWidget::Initialize(int, int level, int) {
  SetTexture(CV52::TTexture::Get(str("ui/ui_scorebkgd")));
  SetSpritePos(F(TUnit(0)), F(TUnit(3) + CV52::THandheldPlatform::GetDevicePaddingY()), -1);

  mMeter->LoadObj(1);
  mMeter->SetSpritePos(F(TUnit(220)), F(TUnit(60)), -1);

  const CV52::TColor black(0, 0, 0, 1);
  mLabel->CreateText(str("Level: "), TUnit(130), TUnit(35), 5, "fonts/vagrounded.mvec", TUnit(26), black);
  CV52::TStringTable* strings = Strings();
  // Replaces the text given to CreateText; without a string table only ": " is left.
  mLabel->SetText((strings ? strings->GetString(str("current_level")) : str()) + str(": "));
  mLabel->SetSpritePos(F(TUnit(-32)), F(TUnit(0)), -1);

  mLevelNumber->LoadObj();
  mLevelNumber->SetLevel(0, level);
  mLevelNumber->SetSpritePos(F(TUnit(-31)), F(TUnit(20)), -1);

  mScoreBoard->LoadObj();
  mScoreBoard->SetScore(0);
  mScoreBoard->SetSpritePos(F(TUnit(78)), F(TUnit(55)), -1);

  mGoalText->CreateText(str(), TUnit(270), TUnit(80), 5, "fonts/vagrounded.mvec", TUnit(28),
                        CV52::TColor(1.0f, 0.937f, 0.012f, 1.0f));
  mGoalText->SetSpritePos(F(TUnit(0)), F(TUnit(0)), -1);
}

// The sum is taken in 64 bits so that it cannot overflow: 2147483600 plus 100 is cut to
// 2147483647. A negative sum such as 50 - 80 becomes 0 in SetScore, while the meter gets the
// points as they came.
void TStatusWidget::AddPoints(int points) {
  const int64_t sum = static_cast<int64_t>(mScore) + points;
  const int64_t top = std::numeric_limits<int32_t>::max();
  SetScore(static_cast<int32_t>(sum > top ? top : sum));
  mMeter->AddMeter(points);
  mScoreBoard->SetScore(mScore);
}

void TStatusWidget::SetScore(int score) { mScore = score < 0 ? 0 : score; }

void TStatusWidget::SetPassScore(int score) {
  // Stored before SetGoalText, which compares the score with it to choose the label.
  mPassScore = score;
  mMeter->SetFull(score);
  SetGoalText(score);
}

void TStatusWidget::SetExpertScore(int score) {
  mExpertScore = score;
  SetGoalText(score);
}

void TStatusWidget::SetGoalText(int goal) {
  CV52::TStringTable* strings = Strings();
  if (!strings) return;
  // The test is strict: with a pass score of 500, a score of 499 gives "goal" and 500 gives
  // "expertgoal".
  const str label = strings->GetString(str(mScore < mPassScore ? "goal" : "expertgoal"));
  mGoalText->SetText(str::getFormatted(label + str("%d"), goal));
}
