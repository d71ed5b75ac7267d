// The status panel: the flute meter's frames, the score held at 0, the goal
// labels, and the score text drawn through the headless GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/stringtable.h"
#include "gameplay/leveldisplay.h"
#include "gameplay/scoreboard.h"
#include "gameplay/scoremeter.h"
#include "gameplay/statuswidget.h"
#include "gameplay/unit.h"
#include "gameplay/weddingtext.h"
#include "gameplay_fixture.h"
#include "support/image_encoders.h"
#include "support/mvec_writer.h"
#include "support/pixel_colours.h"

namespace {

using namespace CV52;
using jxtest::kBlack;

using gameplaytest::StringRow;

// Builds one panel on layer 30 over hand-made art, font and strings. The tests then drive it
// through its public setters and read the results straight from its child sprites.
class StatusPanel : public gameplaytest::GameplayTest {
 protected:
  void WriteFiles() override {
    Put("ui/ui_scorebkgd.png", jxtestimg::SolidPng(300, 100, 0x000080FF));
    Put("ui/flutes.png", jxtestimg::SolidPng(140, 20, 0x00FF00FF));
    // Fourteen frames, empty to full.
    std::string frames;
    // Each frame is 10 wide, so the last one, at x = 130, ends exactly at the sheet's 140.
    for (int i = 0; i < 14; ++i)
      frames += "<frame x=\"" + std::to_string(i * 10) + "\" y=\"0\" w=\"10\" h=\"20\" regx=\"0\" regy=\"0\"/>";
    Put("ui/flute.xml", "<sequence name=\"flute\" source=\"flute.psd\"><img name=\"flutes.png\" w=\"140\" h=\"20\"/>"
                        "<framelist>" + frames + "</framelist></sequence>");
    std::vector<jxtest::TMvecGlyph> glyphs;
    // The run from '0' to 'z' covers the digits, both letter cases and the colon of "Level: ". The
    // space lies below it and gets no glyph.
    for (uint32_t c = '0'; c <= 'z'; ++c) glyphs.push_back(jxtest::SquareGlyph(c, 20));
    Put("fonts/vagrounded.mvec", jxtest::AsString(jxtest::MvecFile(glyphs)));
  }
  void SetUp() override {
    gameplaytest::GameplayTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone. Without this check the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // "Goal " and "Expert " end in a space because the number is appended directly, giving "Goal
    // 1000".
    const std::string xml = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>" + StringRow("current_level", "Level") +
                            StringRow("scoreDisplay", "Score %%d") + StringRow("goal", "Goal ") + StringRow("expertgoal", "Expert ") +
                            "</Table></Worksheet></Workbook>";
    TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
    ASSERT_NE(strings, nullptr);
    // The rows go in before Initialize, which already sets texts such as "Level: " and "Score 0"
    // from them.
    strings->MergeRows(xml.data(), xml.size());
    mPanel = TStatusWidget::Create(30);
    mPanel->Initialize(2, 7, 90000);
  }
  void TearDown() override {
    mPanel.reset();
    gameplaytest::GameplayTest::TearDown();
  }
  int Frame() const { return mPanel->mMeter->GetCurrentFrame(); }
  str ScoreText() const { return mPanel->mScoreBoard->GetText(); }
  str GoalText() const { return mPanel->mGoalText->GetText(); }

  std::shared_ptr<TStatusWidget> mPanel;
};

// Frame 0 is not in the table: even the smallest share gives frame 1. Rounding decides the rows on
// a boundary: 8 / 100 in single precision falls just under 0.08 and stays on frame 1, while 66 /
// 100 lands just over 0.66 and moves on to frame 9. The quarters are exact, so 25, 50 and 75 reach
// their new frame at once.
TEST_F(StatusPanel, TheMeterFillsInFourteenFramesTowardThePassScore) {
  const struct {
    int points, full, frame;
  } cases[] = {
      // A pass score of 1000: 80 / 1000 rounds below 0.08.
      {79, 1000, 1}, {80, 1000, 1}, {81, 1000, 2}, {250, 1000, 4}, {330, 1000, 5}, {999, 1000, 12},
      {1000, 1000, 13}, {3000, 1000, 13},
      // Of 100: the twelfths compare the single-precision share in double
      // precision, the quarters in single precision.
      {8, 100, 1}, {16, 100, 2}, {24, 100, 3}, {25, 100, 4}, {33, 100, 5}, {41, 100, 5}, {49, 100, 6},
      {50, 100, 7}, {58, 100, 7}, {66, 100, 9}, {74, 100, 9}, {75, 100, 10}, {83, 100, 10}, {91, 100, 12},
      // A pass score of 0 is full without dividing.
      {0, 0, 13}, {5, 0, 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TScoreMeter::FrameFor(c.points, c.full), c.frame) << c.points << " of " << c.full;
    // AddPoints(0) leaves the meter's frame alone, so a row without points can be checked through
    // FrameFor but not through a panel.
    if (c.points == 0) continue;
    // A new panel for each row keeps its score equal to that row's points, with nothing carried
    // over from the row before.
    auto panel = TStatusWidget::Create(0);
    panel->Initialize(0, 1, 0);
    panel->SetPassScore(c.full);
    panel->AddPoints(c.points);
    EXPECT_EQ(panel->mMeter->GetCurrentFrame(), c.frame) << c.points << " of " << c.full;
  }
}

TEST_F(StatusPanel, LossesHoldScoreAndMeterAtZeroAndZeroPointsKeepTheFrame) {
  mPanel->SetPassScore(1000);
  EXPECT_EQ(Frame(), 0) << "an empty flute";
  mPanel->AddPoints(200);
  EXPECT_EQ(Frame(), 3);
  // 200 - 500 is held at 0 in both the panel's score and the meter's own points. If either kept
  // -300, the next 100 points would leave it at -200 instead of 100.
  mPanel->AddPoints(-500);
  EXPECT_EQ(mPanel->GetScore(), 0);
  EXPECT_EQ(mPanel->mMeter->mPoints, 0);
  // Back at 0 the meter shows frame 1, not the empty frame 0 it had before the first points: 0 of
  // 1000 still maps to 1.
  EXPECT_EQ(Frame(), 1);
  EXPECT_EQ(ScoreText(), str("Score 0"));
  mPanel->AddPoints(100);
  EXPECT_EQ(mPanel->GetScore(), 100);
  EXPECT_EQ(Frame(), 2) << "the meter follows the score after a loss";
  EXPECT_EQ(ScoreText(), str("Score 100"));
  // 100 + 500 makes 600 of 1000, a share of 0.6, which is frame 8.
  mPanel->AddPoints(500);
  ASSERT_EQ(Frame(), 8);
  mPanel->AddPoints(0);
  EXPECT_EQ(Frame(), 8);
  EXPECT_EQ(mPanel->GetScore(), 600);
}

// SetScore changes the stored number, held at 0 from below, while the meter and the text keep what
// the last AddPoints showed.
TEST_F(StatusPanel, SetScoreRedrawsNothing) {
  mPanel->SetPassScore(1000);
  mPanel->AddPoints(400);
  const int frame = Frame();
  mPanel->SetScore(900);
  EXPECT_EQ(mPanel->GetScore(), 900);
  EXPECT_EQ(Frame(), frame);
  EXPECT_EQ(ScoreText(), str("Score 400"));
  mPanel->SetScore(-3);
  EXPECT_EQ(mPanel->GetScore(), 0);
}

// SetExpertScore chooses the label by comparing the current score with the pass score: 999 of 1000
// still gives "Goal", 1000 gives "Expert". The number shown is the expert score in both cases.
TEST_F(StatusPanel, TheGoalTextNamesTheGoalUntilThePassScoreThenTheExpertGoal) {
  mPanel->SetExpertScore(2500);
  mPanel->SetPassScore(1000);
  EXPECT_EQ(GoalText(), str("Goal 1000"));
  EXPECT_EQ(mPanel->mMeter->mFull, 1000);
  mPanel->SetExpertScore(500);
  EXPECT_EQ(GoalText(), str("Goal 500")) << "below the pass score the label stays";
  mPanel->AddPoints(999);
  mPanel->SetExpertScore(2500);
  EXPECT_EQ(GoalText(), str("Goal 2500"));
  mPanel->AddPoints(1);
  // The label is chosen inside this call, so it is repeated after the last point to have the new
  // score taken into account.
  mPanel->SetExpertScore(2500);
  EXPECT_EQ(GoalText(), str("Expert 2500"));
  EXPECT_EQ(mPanel->mExpertScore, 2500);
  EXPECT_EQ(mPanel->mPassScore, 1000);
}

// Checks the state right after Initialize, before any pass score or points: child order, layer,
// texts and positions.
TEST_F(StatusPanel, InitializeLaysOutTheFiveChildren) {
  ASSERT_EQ(mPanel->mChildren.size(), 5u);
  const TSprite* order[] = {mPanel->mMeter.get(), mPanel->mLabel.get(), mPanel->mLevelNumber.get(),
                            mPanel->mScoreBoard.get(), mPanel->mGoalText.get()};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(mPanel->mChildren[i].get(), order[i]) << i;
    EXPECT_EQ(mPanel->mChildren[i]->mLayer, 30) << "on the panel's own layer";
  }
  EXPECT_EQ(mPanel->mLabel->GetText(), str("Level: "));
  EXPECT_EQ(mPanel->mLevelNumber->GetText(), str("7"));
  EXPECT_EQ(ScoreText(), str("Score 0"));
  EXPECT_EQ(GoalText(), str());
  // Positions are in layout units and go through TUnit, as the panel's do, so the expectations
  // hold at whatever scale the device uses.
  const struct {
    const TWeddingSprite* child;
    int x, y;
  } places[] = {{mPanel->mLabel.get(), -32, 0},
                {mPanel->mLevelNumber.get(), -31, 20},
                {mPanel->mScoreBoard.get(), 78, 55},
                {mPanel->mGoalText.get(), 0, 0}};
  for (const auto& p : places) {
    EXPECT_EQ(p.child->mPos.x, static_cast<float>(TUnit(p.x)));
    EXPECT_EQ(p.child->mPos.y, static_cast<float>(TUnit(p.y)));
  }
  EXPECT_EQ(mPanel->mMeter->mPos.x, static_cast<float>(TUnit(220)));
  // Until SetPassScore is called the meter's full mark is 1.
  EXPECT_EQ(mPanel->mMeter->mFull, 1);
  EXPECT_NE(mPanel->mMeter->GetAnimatedTexture(), nullptr);
  // The panel takes its width from the 300-pixel background written by WriteFiles.
  EXPECT_EQ(mPanel->GetSpriteWidth(), 300);
}

TEST_F(StatusPanel, TheScoreTextsPixelsChangeWhenPointsAreAdded) {
  auto root = TSprite::Create(0);
  // Under a root of its own the score text is drawn without the panel's solid background and
  // flute, which would light up the same area. AddPoints still reaches it through the panel's
  // pointer.
  root->AddChild(mPanel->mScoreBoard);
  mPanel->mScoreBoard->SetSpritePos(50, 50, -1);
  // Scans the text's 120 by 44 unit box from (50, 50), where the sprite was placed, row by row, so
  // two results can be compared pixel for pixel.
  const auto lit = [&] {
    std::vector<bool> pixels;
    for (uint32_t y = 50; y < 50 + static_cast<uint32_t>(TUnit(44)); ++y)
      for (uint32_t x = 50; x < 50 + static_cast<uint32_t>(TUnit(120)); ++x) pixels.push_back(Pixel(x, y) != kBlack);
    return pixels;
  };
  const auto count = [](const std::vector<bool>& p) { return std::count(p.begin(), p.end(), true); };
  // Black text on black shows nothing: draw it white to read it back.
  mPanel->mScoreBoard->CreateText(str("0"), TUnit(120), TUnit(44), 5, "fonts/vagrounded.mvec", TUnit(40),
                                  TColor(1, 1, 1, 1));
  mPanel->mScoreBoard->SetScore(0);
  Draw([&] { root->Draw(1.0f, TDrawSpec(), -1); });
  const std::vector<bool> before = lit();
  mPanel->AddPoints(12345);
  Draw([&] { root->Draw(1.0f, TDrawSpec(), -1); });
  const std::vector<bool> after = lit();
  // Both counts must be above 0, or a blank picture on one side would be enough to make the two
  // differ.
  EXPECT_GT(count(before), 0);
  EXPECT_GT(count(after), 0);
  EXPECT_NE(before, after) << "the longer score is laid out anew";
  // The same score again draws the same pixels.
  mPanel->AddPoints(0);
  Draw([&] { root->Draw(1.0f, TDrawSpec(), -1); });
  EXPECT_EQ(lit(), after);
}

// The meter belongs to the animated branch and is not a TWeddingSprite; the other three are, and
// two of them are also texts.
TEST_F(StatusPanel, EachClassKnowsItsTypeAndBase) {
  const struct {
    std::shared_ptr<TSprite> object;
    const char* name;
    bool text, anim;
  } cases[] = {
      {TStatusWidget::Create(0), "TStatusWidget", false, false},
      {TScoreMeter::Create(0), "TScoreMeter", false, true},
      {TScoreBoard::Create(0), "TScoreBoard", true, false},
      {TLevelDisplay::Create(0), "TLevelDisplay", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.object->GetTypeName(), c.name);
    EXPECT_EQ(c.object->IsKindOf(TWeddingText::ClassId()), c.text) << c.name;
    EXPECT_EQ(c.object->IsKindOf(TWeddingAnimSprite::ClassId()), c.anim) << c.name;
    EXPECT_EQ(c.object->IsKindOf(TWeddingSprite::ClassId()), !c.anim) << c.name;
  }
  // Score board and level display share the text base, but neither stands in for the other.
  EXPECT_FALSE(cases[2].object->IsKindOf(TLevelDisplay::ClassId()));
}

}  // namespace
