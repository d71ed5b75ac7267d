// The planner's opening talk bubble on the sample content: shown once
// loading ends with the level's note, play standing still under it, closed
// by the first tap or after 12 s of play time, with or without the level's
// picture; the harness closing it by default; the tutorial level's intro
// hint; and the older hint-box tutorial's steps 27 and 30.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "app/settings.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/gamelevel.h"
#include "gameplay/gameplaystate.h"
#include "gameplay/hintbox.h"
#include "gameplay/scoretable.h"
#include "gameplay/unit.h"
#include "gameplay/weddingguest.h"
#include "gameplay/weddingtext.h"
#include "gameplay/weddingwaitress.h"
#include "core/platform.h"
#include "core/stringtable.h"
#include "core/text/text_graphic.h"
#include "core/texture/texture.h"
#include "shell/handheldplatform.h"

namespace {

using namespace CV52;
using leveltest::LevelPlayTest;

class TalkBubbleBase : public LevelPlayTest {
 protected:
  // Level `level` (from 0) of venue 1, loaded and in play.
  TGameLevel* Play(int level = 0) {
    return PlayLevel(1, level);
  }
  std::string Text(const std::string& id) { return Eval("GetString('" + id + "')"); }
  static float X(int units) { return static_cast<float>(TUnit(units) + THandheldPlatform::GetDevicePaddingX()); }
  static float Y(int units) { return static_cast<float>(TUnit(units) + THandheldPlatform::GetDevicePaddingY()); }
  // Where every guest and character stands.
  static std::vector<TVec2> Positions(const TGameLevel* level) {
    std::vector<TVec2> out;
    for (const TWeddingGuest* guest : level->mGuests) out.push_back(guest->mPos);
    for (const auto& character : level->mWaitresses) out.push_back(character->mPos);
    return out;
  }
  static bool Same(const std::vector<TVec2>& a, const std::vector<TVec2>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
  }
};

// The bubble left to the test.
class TalkBubble : public TalkBubbleBase {
 protected:
  TalkBubble() { mOptions.closeTalkBubble = false; }
};

TEST_F(TalkBubble, ShownOnceLoadingEndsWhilePlayStandsStill) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  const std::shared_ptr<THintBox> bubble = level->mTalkBubble;
  ASSERT_NE(bubble, nullptr);
  EXPECT_TRUE(level->mTalkBubbleShown);
  EXPECT_TRUE(bubble->mVisible);
  EXPECT_EQ(bubble->mLayer, 10517);
  EXPECT_EQ(bubble->mParent, level->mRootSprite.get());
  EXPECT_EQ(bubble->mPos.x, X(190));
  EXPECT_EQ(bubble->mPos.y, Y(470));
  ASSERT_NE(bubble->mTexture, nullptr);
  EXPECT_EQ(bubble->GetHint(), str(Text("noteText1.1").c_str()));
  ASSERT_NE(Text("noteText1.1"), "#####");

  const std::vector<TVec2> before = Positions(level);
  ASSERT_FALSE(before.empty());
  Ticks(150);
  EXPECT_TRUE(level->mTalkBubbleShown) << "3 s are not 12";
  EXPECT_TRUE(Same(Positions(level), before)) << "nobody moves";
  EXPECT_TRUE(level->mActiveGuests.empty()) << "no guest comes forward";
  EXPECT_EQ(level->GetLevelClock(), 0);
  EXPECT_EQ(LoggedCount("Precaching assets - stage 1"), 1u);
  EXPECT_EQ(level->mTalkBubbleTime, 150 * kTickMs);
}

TEST_F(TalkBubble, TheFirstTapOnlyClosesIt) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->mTalkBubbleShown);
  Ticks(5);
  // The middle of the screen: no favour is held, so whatever is there, the
  // bubble takes the tap.
  const int x = mWidth / 2;
  const int y = mHeight / 2;
  Touch(TEvent::TTouchInfo::kBegan, x, y);
  Tick();
  EXPECT_FALSE(level->mTalkBubbleShown);
  EXPECT_FALSE(level->mTalkBubble->mVisible);
  EXPECT_EQ(level->mHeldGuest, nullptr);
  for (const auto& character : level->mWaitresses)
    EXPECT_TRUE(character->GetQueue().empty()) << "the tap sent nobody";
  Touch(TEvent::TTouchInfo::kEnded, x, y);
  Tick();
  EXPECT_GT(level->GetLevelClock(), 0) << "play goes on";
  EXPECT_TRUE(TickUntil([&] { return !level->mActiveGuests.empty(); }, 300)) << "guests come forward";
}

TEST_F(TalkBubble, LeftAloneItClosesAfterTwelveSecondsAndPlayBeginsOnTheNextTick) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  int ticks = 0;
  bool stillWhileShown = true;
  while (level->mTalkBubbleShown && ticks < 700) {
    stillWhileShown = stillWhileShown && level->GetLevelClock() == 0;
    Tick();
    ++ticks;
  }
  ASSERT_FALSE(level->mTalkBubbleShown) << "still shown after " << ticks << " ticks";
  EXPECT_TRUE(stillWhileShown);
  EXPECT_GT(level->mTalkBubbleTime, 12000);
  EXPECT_LE(level->mTalkBubbleTime, 12000 + kTickMs);
  EXPECT_FALSE(level->mTalkBubble->mVisible);
  EXPECT_EQ(level->GetLevelClock(), 0) << "the closing tick is still the bubble's";
  Tick();
  EXPECT_GT(level->GetLevelClock(), 0);
  // It does not come back.
  Ticks(20);
  EXPECT_FALSE(level->mTalkBubbleShown);
  EXPECT_EQ(LoggedCount("Precaching assets - stage 1"), 1u);
}

TEST_F(TalkBubble, ThePictureNarrowsTheTextAndArcadeLevelsTakeTheirOwnNote) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(Text("specialIntroImage1.1"), "#####");
  ASSERT_EQ(Text("specialIntroImage1.2"), "ui/intro_picture");
  // A level without a picture is the usual case, not a missing text.
  const size_t missingBefore = LoggedCount("Missing string for label 'specialIntroImage");
  const struct {
    int level;  // from 0
    bool arcade;
    bool picture;
    int textWidth;
    const char* note;
  } cases[] = {
      {0, false, false, 520, "noteText1.1"},
      {1, false, true, 480, "noteText1.2"},
      {1, true, true, 480, "arcadeNoteText1"},
  };
  for (const auto& c : cases) {
    TSettings::GetInstance()->SetCurrentLevel(c.level);
    level->mArcade = c.arcade;
    level->CreateBriselTalkBubble();
    const std::shared_ptr<THintBox> bubble = level->mTalkBubble;
    ASSERT_NE(bubble, nullptr);
    EXPECT_FALSE(bubble->mVisible) << c.note;
    EXPECT_FALSE(level->mTalkBubbleShown) << c.note;
    EXPECT_EQ(bubble->mParent, level->mRootSprite.get());
    const int w = bubble->GetSpriteWidth();
    const int h = bubble->GetSpriteHeight();
    ASSERT_GT(w, 0);
    const std::shared_ptr<TWeddingSprite> picture = level->mTalkBubbleImage;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->mParent, bubble.get());
    EXPECT_EQ(picture->mVisible, c.picture) << c.note;
    if (c.picture) {
      ASSERT_GT(picture->GetSpriteWidth(), 0);
      EXPECT_EQ(picture->mPos.x, static_cast<float>(w - picture->GetSpriteWidth() - TUnit(37)));
      EXPECT_EQ(picture->mPos.y, static_cast<float>((h - picture->GetSpriteHeight()) / 2));
    }
    EXPECT_EQ(bubble->mHint->mTextSize.x, static_cast<float>(TUnit(c.textWidth))) << c.note;
    EXPECT_EQ(bubble->mHint->mTextSize.y, static_cast<float>(h - TUnit(18) - TUnit(20)));
    EXPECT_EQ(bubble->mHint->mPos.x, static_cast<float>(TUnit(40)));
    EXPECT_EQ(bubble->mHint->mPos.y, static_cast<float>(TUnit(18)));
    level->ShowBriselTalkBubble();
    EXPECT_TRUE(bubble->mVisible);
    EXPECT_TRUE(level->mTalkBubbleShown);
    EXPECT_EQ(level->mTalkBubbleTime, 0);
    EXPECT_EQ(bubble->GetHint(), str(Text(c.note).c_str())) << c.note;
    level->CloseBriselTalkBubble();
  }
  EXPECT_EQ(LoggedCount("Missing string for label 'specialIntroImage"), missingBefore);
  // Each note fits its bubble at the bubble's own text size.
  EXPECT_EQ(LoggedCount("was autoshrink-ed"), 0u);
  // Each bubble replaced the one before in the tree (the head table's
  // thought bubble is a hint box of its own).
  size_t bubbles = 0;
  for (const auto& child : level->mRootSprite->mChildren)
    if (child->IsKindOf(THintBox::ClassId()) && child != level->mHintBox &&
        child != level->GetScoreTable().mBubble)
      ++bubbles;
  EXPECT_EQ(bubbles, 1u);
}

// Every note of the story, 1.1 to 15.10, and every arcade note, laid out in
// its level's bubble (narrower beside the level's picture), fits at the
// bubble's own text size: none is shrunk to fit, and each shows in full
// inside the bubble.
TEST_F(TalkBubble, EveryNoteOfTheStoryFitsItsBubble) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  const size_t shrunkBefore = LoggedCount("was autoshrink-ed");
  int notes = 0;
  for (int venue = 1; venue <= 15; ++venue)
    for (int index = 0; index < 10; ++index)
      for (const bool arcade : {false, true}) {
        // An arcade level's note is its venue's, where the content has one.
        if (arcade && (index > 0 || !TPlatform::GetInstance()->GetStringTable()->Has(
                                        str::getFormatted("arcadeNoteText%d", venue))))
          continue;
        SCOPED_TRACE(std::to_string(venue) + "." + std::to_string(index + 1) + (arcade ? " arcade" : ""));
        TSettings::GetInstance()->SetCurrentVenue(venue);
        TSettings::GetInstance()->SetCurrentLevel(index);
        level->mArcade = arcade;
        level->CreateBriselTalkBubble();
        level->ShowBriselTalkBubble();
        const std::shared_ptr<THintBox> bubble = level->mTalkBubble;
        ASSERT_NE(bubble, nullptr);
        ASSERT_NE(bubble->GetHint(), str("#####"));
        EXPECT_EQ(LoggedCount("was autoshrink-ed"), shrunkBefore) << bubble->GetHint().get_utf8();
        // Laid out at the bubble's line height, its lines inside the box the
        // bubble gives its text.
        const CV52::TTextGraphic* text = bubble->mHint->GetTextGraphic();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetLineHeight(), text->GetRequestedLineHeight());
        TRect lines;
        text->GetTextBounds(&lines, 1.0f);
        EXPECT_GE(lines.top, 0) << bubble->GetHint().get_utf8();
        EXPECT_LE(lines.bottom, static_cast<int>(text->GetHeight())) << bubble->GetHint().get_utf8();
        EXPECT_LE(lines.right, static_cast<int>(text->GetWidth())) << bubble->GetHint().get_utf8();
        level->CloseBriselTalkBubble();
        ++notes;
      }
  EXPECT_GE(notes, 151);
}

TEST_F(TalkBubble, TheOlderHintBoxTutorialTakesTheActionOfThePlanner) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  level->CloseBriselTalkBubble();
  ASSERT_NE(level->mPlanner, nullptr);
  ASSERT_NE(level->mActiveWaitress, nullptr);
  level->mTutorialLevel = true;
  level->mTutorialStep = 27;
  ASSERT_TRUE(level->mTutorialHints.SetHint(27, str("Tap the planner to send her.")));
  const std::shared_ptr<THintBox> hint = level->mHintBox;
  ASSERT_FALSE(hint->mVisible);

  // A tap on the server is not the step's.
  level->OnSpriteAction(level->mActiveWaitress.get(), 1900);
  EXPECT_EQ(level->mTutorialStep, 27);
  EXPECT_FALSE(hint->mVisible);

  // The planner tapped: her tap reaches the level as this action.
  level->OnSpriteAction(level->mPlanner.get(), 1900);
  EXPECT_EQ(level->mTutorialStep, 28);
  EXPECT_TRUE(hint->mVisible);
  EXPECT_EQ(hint->GetHint(), str("Tap the planner to send her."));
  EXPECT_EQ(hint->mPos.x, X(770));
  EXPECT_EQ(hint->mPos.y, Y(410));
  const auto dims = THandheldPlatform::GetMaxDeviceDimensions(true);
  EXPECT_EQ(level->mTutorialPointer->mPos.x, static_cast<float>(dims.first)) << "out of view";
  EXPECT_EQ(level->mTutorialPointer->mPos.y, static_cast<float>(dims.second));
  EXPECT_TRUE(level->mTutorialLevel);

  // Step 30: any action moves the hint box away and ends that tutorial.
  level->mTutorialStep = 30;
  level->OnSpriteAction(level->mActiveWaitress.get(), 1900);
  EXPECT_FALSE(level->mTutorialLevel);
  EXPECT_EQ(hint->mPos.x, static_cast<float>(dims.first));
  EXPECT_EQ(hint->mPos.y, static_cast<float>(dims.second));
  EXPECT_EQ(level->mTutorialStep, 30);
  // Over: step 27 means nothing any more.
  level->mTutorialStep = 27;
  level->OnSpriteAction(level->mPlanner.get(), 1900);
  EXPECT_EQ(level->mTutorialStep, 27);
}

// Left alone, the bubble reports its closing to the tutorial once: a
// machine that counts the closings and waits for another sees one.
TEST_F(TalkBubble, ClosedByItsTimerItTellsTheTutorialOnce) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(level->mTalkBubbleShown);
  ASSERT_TRUE(RunLua("gCloses = 0 local close = { { condition = 'CLOSE_BRISEL_TALK_BUBBLE', next = 'closed' } } "
                     "TutorialSteps = { start = { triggers = close }, "
                     "closed = { action = function() gCloses = gCloses + 1 end, triggers = close } }"));
  level->mTutorial.ReadNewState(str("start"));
  ASSERT_TRUE(TickUntil([&] { return !level->mTalkBubbleShown; }, 700));
  EXPECT_EQ(Eval("gCloses"), "1");
  EXPECT_EQ(level->GetLevelClock(), 0);
  Tick();
  EXPECT_GT(level->GetLevelClock(), 0) << "play begins on the next tick";
  Ticks(20);
  EXPECT_EQ(Eval("gCloses"), "1");
}

// The harness closes the bubble for tests about play.
class TalkBubbleClosedByTheHarness : public TalkBubbleBase {};

TEST_F(TalkBubbleClosedByTheHarness, PlayStartsWhenLoadingEnds) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mTalkBubble, nullptr);
  EXPECT_FALSE(level->mTalkBubbleShown);
  EXPECT_FALSE(level->mTalkBubble->mVisible);
  EXPECT_EQ(LoggedCount("Precaching assets - stage 1"), 0u);
  Tick();
  EXPECT_GT(level->GetLevelClock(), 0);
  EXPECT_TRUE(TickUntil([&] { return !level->mActiveGuests.empty(); }, 300));
  // Shown again by the level, it stays for the test.
  level->ShowBriselTalkBubble();
  Ticks(3);
  EXPECT_TRUE(level->mTalkBubbleShown);
}

// A tutorial level of the sample content: level 1.1 with a tutorial table.
class TutorialIntro : public TalkBubbleBase {
 protected:
  TutorialIntro() {
    MakeOverlay("jxtutorialintro");
    const std::string level = SampleAsset("scripts/game1.1.lua");
    jxTestWriteFile(mOverlay + "/scripts/game1.1.lua", level + "\nlevelSetting.tutorial = {}\n");
  }
};

TEST_F(TutorialIntro, TheHintBoxShowsTheIntroAtLoading) {
  TGameLevel* level = Play();
  ASSERT_NE(level, nullptr);
  EXPECT_TRUE(level->mTutorialLevel);
  const std::shared_ptr<THintBox> hint = level->mHintBox;
  EXPECT_TRUE(hint->mVisible);
  EXPECT_EQ(hint->GetHint(), str(Text("tutorialIntro").c_str()));
  EXPECT_EQ(hint->mPos.x, X(176));
  EXPECT_EQ(hint->mPos.y, Y(326));
  ASSERT_NE(hint->mTexture, nullptr);
  EXPECT_EQ(hint->mTexture, CV52::TTexture::Get(str("ui/hintbg")));
  EXPECT_EQ(hint->mParent, level->mRootSprite.get());
}

}  // namespace
