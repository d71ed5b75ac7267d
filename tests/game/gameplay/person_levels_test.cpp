// Levels of the story past the first three, as the sample ships them and as
// the game's executable lays the phone out (1136 x 640 with the design
// area's padding), each won by the scripted player at a person's pace (an
// action every 1.5 s at most, drags of 0.6 s at least, touches only where
// what they touch is drawn, wishes acted on only where their pictures show):
// the tutorial level 1.4, its lesson followed as its boxes ask, the crasher
// level 1.5 (its crashers thrown out at the exit sign), the first later
// level 1.6 (a crasher again, and the first guest who will not sit next to a
// kind of guest, its cross seen and that kind kept from its side), the levels where the guests'
// problems first come (2.1 coffee and tissues, 3.1 a rowdy bridesmaid, 4.1
// reseating), the first levels of the planner's troubles (the pigeons 5.1,
// the dog 5.2, the tipping cake 6.1, the burning speaker 7.1: each happens
// there and is answered as a person answers it, by a tap on what its alert
// bubble shows) and the last level of three later venues. A person who won
// the level before wins each; the story's first
// three are the person's story run's
// (tests/game/frontend/person_story_test.cpp).
// The first levels of the later venues' side events are among them: 8.1
// (the love match), 9.1 (the guest favours) and 10.1 (the planner's
// scripted fire); the person meets each there and does what its note says.
// Each level is a test of its own, played once, so that the test command's
// shards share them out. With JX_PERSON_FRAMES naming a folder, the frame in
// which each side event first shows is written there as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/texture/texture.h"
#include "game/support/harness_script_world.h"
#include "gameplay/briseleventmanager.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingcrasher.h"
#include "gameplay/weddingsprite.h"
#include "gameplay/wrappingstation.h"

namespace {

using leveltest::PersonPace;
using leveltest::RunScripted;
using leveltest::SScriptedRunResult;
using leveltest::SScriptOptions;

// Each level in a fresh engine as shipped and padded, played at a person's
// pace.
class PersonLevelRun : public leveltest::THarnessRun {
 public:
  PersonLevelRun() {
    mOptions.quickLevels = false;
    mOptions.padded = true;
    // To look at what the person sees: JX_PERSON_FRAMES names a folder that
    // takes the frame of the level's opening note and the first frames
    // showing a guest's problem or a wish to be reseated, and of each of the
    // planner's troubles (pigeons, dog, tipped cake, burning speaker).
    if (const char* folder = std::getenv("JX_PERSON_FRAMES")) KeepFrames(folder);
  }
  // What a test looks at or changes after each tick.
  using leveltest::LevelHarness::mTickHooks;
  // What the side events' checks use: their frames, a level opened with
  // its note left up.
  using leveltest::LevelHarness::Eval;
  using leveltest::LevelHarness::mOptions;
  using leveltest::LevelHarness::OpenLevel;
  using leveltest::LevelHarness::TickUntil;
  using leveltest::LevelHarness::WriteFrame;
  SScriptedRunResult Play(int venue, int level) {
    mKey = std::to_string(venue) + "_" + std::to_string(level);
    SScriptOptions options = PersonPace();
    options.maxTicks = 40000;
    return PlayStoryLevel(venue, level, options);
  }

 private:
  void KeepFrames(const std::string& folder) {
    mOptions.closeTalkBubble = false;
    mTickHooks.push_back([this, folder](int tick) {
      TGameLevel* level = Level();
      if (!level) return;
      // The note once the loading panel has gone.
      if (level->mTalkBubbleShown && level->GetLoadStage() >= 10) {
        WriteFrame(folder + "/level" + mKey + "-note.png");
        level->CloseBriselTalkBubble();
        return;
      }
      // Each trouble 0.3 s after its alert bubble shows, before a person can
      // have answered it.
      for (const BriselEvent* event : level->mBriselEvents.GetEvents()) {
        if (!event || !event->on || !event->alertBubble || !event->alertBubble->mVisible) continue;
        if (event->type < 1000 || event->type > 1003) continue;
        const auto [at, fresh] = mTroublesSeen.emplace(event->type, tick);
        if (!fresh && tick - at->second == 15 && mTroublesWritten.insert(event->type).second)
          WriteFrame(folder + "/level" + mKey + "-event" + std::to_string(event->type) + ".png");
      }
      if (mShown >= 3 || level->GetGameMode() != TGameLevel::GM_PLAY) return;
      for (TWeddingGuest* g : level->mGuests) {
        const int need = g ? g->GetCurrentNeed() : -1;
        const bool problem = need >= TWeddingGuest::kNeedTissue && need <= TWeddingGuest::kNeedRowdy &&
                             level->mBriselEvents.IsBriselEventByKeyOnNow(g->mBriselEventId);
        const bool reseat = need == TWeddingGuest::kNeedReseat && g->mCurIcon && g->mCurIcon->mVisible;
        if ((!problem && !reseat) || mSeen.count(g)) continue;
        mSeen.insert(g);
        WriteFrame(folder + "/level" + mKey + "-need" + std::to_string(need) + "-" + std::to_string(mShown++) + ".png");
      }
    });
  }
  std::string mKey;
  std::set<const TWeddingGuest*> mSeen;
  int mShown = 0;
  std::map<int, int> mTroublesSeen;
  std::set<int> mTroublesWritten;
};

// The folder the frames of the side events go to; empty: none written.
std::string PersonFramesFolder() {
  const char* folder = std::getenv("JX_PERSON_FRAMES");
  return folder ? folder : "";
}

// What a run met of the later venues' side events, read after every tick:
// the love match offered (the planner's balloon shown), taken up (hearts
// over the pair) and made (the game over for the level); favours laid on
// chairs and guests seated on them; a scripted problem's alert shown and
// the problem fixed. The frame of each first sight is written to
// PersonFramesFolder().
class TSideEventsSeen {
 public:
  TSideEventsSeen(PersonLevelRun& run, const std::string& key) : mRun(run), mKey(key) {}

  void Look() {
    TGameLevel* level = mRun.Level();
    if (!level || level->GetGameMode() != TGameLevel::GM_PLAY) return;
    if (level->mLoveGuest1 && level->mPlanner && level->mPlanner->mIcon && level->mPlanner->mIcon->mVisible)
      First(matchOffered, "love-match-offered");
    if (level->mLoveGameAccepted) {
      First(matchAccepted, "love-match-hearts");
      mMatchRunning = true;
    }
    if (mMatchRunning && !level->mLoveGuest1 && level->mMatchGameDelay == 9999000) First(matchMade, "love-match-made");
    if (level->mWrappingStation && level->mWrappingStation->HasWaitingFavor()) First(cardShown, "favour-card-ready");
    std::set<const TWeddingChair*> withFavour;
    for (const auto& table : level->mTables)
      for (int seat = 0; table && seat < table->mNumSeats; ++seat) {
        const TWeddingChair* chair = table->GetChair(seat).get();
        if (chair && chair->getItemFavor()) withFavour.insert(chair);
        // A chair that held a favour and now seats a guest: the guest has it.
        if (chair && !chair->getItemFavor() && mFavourChairs.count(chair) && level->GetGuest(table.get(), seat)) {
          ++favoursTaken;
          if (favoursTaken == 1) Write("favour-taken");
        }
      }
    if (withFavour.size() > mFavourChairs.size()) {
      ++favoursLaid;
      if (favoursLaid == 1) Write("favour-laid");
    }
    mFavourChairs = withFavour;
    int dynamic = 0;
    for (const BriselEvent* e : level->mBriselEvents.GetEvents())
      if (e && TBriselEventManager::IsDynamicBriselEvent(e->key)) {
        ++dynamic;
        if (e->on && e->alertBubble && e->alertBubble->mVisible) First(alertShown, "alert-shown");
      }
    if (alertShown && dynamic < mDynamic) First(alertFixed, "alert-fixed");
    mDynamic = dynamic;
    // A crasher seen in the line, and gone from the level: thrown out (the
    // level lets go of it within the tick it lands on the exit sign).
    std::set<const TWeddingGuest*> crashersNow;
    for (TWeddingGuest* g : level->mGuests)
      if (g && dynamic_cast<const TWeddingCrasher*>(g)) {
        crashersNow.insert(g);
        if (g->mVisible && mCrashersSeen.insert(g).second && mCrashersSeen.size() == 1) Write("crasher-in");
      }
    for (const TWeddingGuest* g : mCrashersSeen)
      if (!crashersNow.count(g) && mCrashersOut.insert(g).second && ++crashersOut == 1) Write("crasher-out");
    for (TWeddingGuest* g : level->mGuests) {
      if (!g || crashersNow.count(g)) continue;
      // A guest who will not sit next to a kind of guest: its balloon shows
      // that kind's picture crossed while it waits; once seated, no
      // neighbour of that kind sits beside it.
      const int wish = g->mMatchType;
      if (wish < 20 || wish >= 100) continue;
      const auto& icon = g->mCurIcon;
      if (!g->GetCurrentTable() && icon && icon->mVisible && icon->GetLayer2() && icon->GetLayer2()->mVisible)
        First(crossShown, "cross-shown");
      TWeddingTable* table = g->GetCurrentTable();
      if (!table) continue;
      if (mCrossSeated.insert(g).second) {
        ++crossSeated;
        if (crossSeated == 1) Write("cross-seated");
      }
      for (const int seat : {g->GetSeatIndex() - 1, g->GetSeatIndex() + 1}) {
        const TWeddingGuest* n = level->GetGuest(table, seat);
        if (n && n->mGuestType == wish - 20) mBesideDisliked.insert(g);
      }
    }
    besideDisliked = static_cast<int>(mBesideDisliked.size());
  }

  bool matchOffered = false, matchAccepted = false, matchMade = false, cardShown = false;
  int favoursLaid = 0, favoursTaken = 0;
  bool alertShown = false, alertFixed = false;
  int crashersOut = 0;
  bool crossShown = false;
  int crossSeated = 0, besideDisliked = 0;

 private:
  void First(bool& seen, const char* what) {
    if (seen) return;
    seen = true;
    Write(what);
  }
  void Write(const char* what) {
    const std::string folder = PersonFramesFolder();
    if (!folder.empty()) EXPECT_TRUE(mRun.WriteFrame(folder + "/" + mKey + "-" + what + ".png"));
  }

  PersonLevelRun& mRun;
  std::string mKey;
  bool mMatchRunning = false;
  std::set<const TWeddingChair*> mFavourChairs;
  int mDynamic = 0;
  std::set<const TWeddingGuest*> mCrashersSeen, mCrashersOut, mCrossSeated, mBesideDisliked;
};

class PersonWinsTheLevel : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PersonWinsTheLevel, AtAPersonsPaceAsTheLevelShips) {
  const auto [venue, level] = GetParam();
  PersonLevelRun run;
  ASSERT_TRUE(run.Start());
  TSideEventsSeen seen(run, std::to_string(venue) + "." + std::to_string(level));
  run.mTickHooks.push_back([&](int) { seen.Look(); });
  const SScriptedRunResult result = run.Play(venue, level);
  std::string log;
  for (const std::string& line : result.log) log += line + "\n";
  ASSERT_TRUE(result.finished) << result.failure << "\n" << log;
  EXPECT_EQ(result.lastMode, TGameLevel::GM_WON) << "score " << result.lastScore << "\n" << log;
  EXPECT_EQ(result.lastScreen, "outro");
  EXPECT_GT(result.seatings, 0);
  // A person's pace and reach.
  EXPECT_GE(result.shortestGapTicks * leveltest::LevelHarness::kTickMs, 1500);
  EXPECT_GE(result.shortestDragTicks * leveltest::LevelHarness::kTickMs, 600);
  EXPECT_EQ(result.touchesOffScreen, 0);
  // Where a trouble first comes, it came, the player sent the planner by a
  // tap on it, and she fixed it: no event of its kind is left.
  const struct {
    int venue, level, type;
    const char* tap;
  } troubles[] = {{5, 1, 1000, "planner to the pigeons"},
                  {5, 2, 1001, "planner to the dog"},
                  {6, 1, 1002, "planner to the tipped cake"},
                  {7, 1, 1003, "planner to the burning speaker"}};
  for (const auto& t : troubles) {
    if (t.venue != venue || t.level != level) continue;
    EXPECT_TRUE(log.find(t.tap) != std::string::npos) << t.tap << "\n" << log;
    ASSERT_NE(run.Level(), nullptr);
    EXPECT_FALSE(run.Level()->mBriselEvents.IsBriselEventActive(t.type)) << "event " << t.type << " never fixed";
  }
  // The tutorial level's lesson was gone through to its end, not skipped.
  if (venue == 1 && level == 4) {
    ASSERT_NE(run.Level(), nullptr);
    EXPECT_EQ(std::string(run.Level()->mTutorial.GetStateName().get_utf8()), "finished");
  }
  // Where a guest's problem first comes, the person met it: the planner
  // was sent to a weepy guest's tissue and a sleepy one's coffee, to a rowdy
  // bridesmaid, and a guest who asked to move was dragged where it wished.
  const auto sent = [&result](int need) {
    return std::count(result.plannerNeeds.begin(), result.plannerNeeds.end(), need) > 0;
  };
  if (venue == 2 && level == 1) {
    EXPECT_TRUE(sent(TWeddingGuest::kNeedTissue)) << log;
    EXPECT_TRUE(sent(TWeddingGuest::kNeedCoffee)) << log;
  }
  if (venue == 3 && level == 1) EXPECT_TRUE(sent(TWeddingGuest::kNeedRowdy)) << log;
  if (venue == 4 && level == 1) EXPECT_GT(result.reseatings, 0) << log;
  // Where a side event first comes, the person met it and did what its
  // note says.
  if (level == 1 && venue == 8) {
    EXPECT_TRUE(seen.matchOffered);
    EXPECT_TRUE(seen.matchAccepted);
    EXPECT_TRUE(seen.matchMade);
  }
  if (level == 1 && venue == 9) {
    EXPECT_TRUE(seen.cardShown);
    EXPECT_GT(seen.favoursLaid, 0);
    EXPECT_GT(seen.favoursTaken, 0);
  }
  if (level == 1 && venue == 10) {
    EXPECT_TRUE(seen.alertShown);
    EXPECT_TRUE(seen.alertFixed);
  }
  // Where the crashers first come (1.5) and in the first level after it,
  // the person threw them out at the exit sign.
  if (venue == 1 && (level == 5 || level == 6)) {
    EXPECT_TRUE(log.find("crasher to the exit sign") != std::string::npos) << log;
    EXPECT_GT(seen.crashersOut, 0) << log;
  }
  // Where a guest first will not sit next to a kind of guest (1.6), the
  // person saw the cross, seated the guest and kept that kind away from it.
  if (venue == 1 && level == 6) {
    EXPECT_TRUE(seen.crossShown);
    EXPECT_GT(seen.crossSeated, 0) << log;
    EXPECT_EQ(seen.besideDisliked, 0) << log;
  }
}

// The first level of each side event opens with the planner's note that
// teaches it, in her talk bubble (the frame of the note is kept with the
// person's run of the level).
TEST(PersonReadsTheNote, TheFirstLevelOfEachSideEventOpensWithItsNote) {
  for (const auto& [venue, word] : {std::make_pair(8, "balloon"), std::make_pair(9, "card"),
                                    std::make_pair(10, "alert")}) {
    const std::string key = std::to_string(venue) + ".1";
    SCOPED_TRACE(key);
    PersonLevelRun run;
    // The bubble left up, whatever frames are kept.
    run.mTickHooks.clear();
    run.mOptions.closeTalkBubble = false;
    ASSERT_TRUE(run.Start());
    run.OpenLevel(venue, 0);
    ASSERT_TRUE(run.TickUntil([&] { return run.Level() && run.Level()->mTalkBubbleShown; }, 2000));
    const std::string shown = run.Level()->mTalkBubble->GetHint().get_utf8();
    EXPECT_EQ(shown, run.Eval("GetString('noteText" + key + "')"));
    EXPECT_NE(shown.find(word), std::string::npos) << shown;
  }
}

// A person does not answer a wish that a picture drawn after its bubble
// hides: with an opaque picture laid over the whole floor once the level
// plays, the player seats the guests but serves nobody and fetches
// nothing; the same run without it serves.
TEST(PersonSeesWishes, NoWishIsAnsweredUnderAPictureDrawnOverIt) {
  for (const bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "covered" : "uncovered");
    PersonLevelRun run;
    ASSERT_TRUE(run.Start());
    std::shared_ptr<TWeddingSprite> cover;
    bool coveredBubble = false;
    run.mTickHooks.push_back([&](int) {
      TGameLevel* level = run.Level();
      if (!covered || !level || level->GetGameMode() != TGameLevel::GM_PLAY) return;
      if (!cover) {
        cover = TWeddingSprite::Create(100000);
        cover->SetTexture(CV52::TTexture::Get(CV52::str("images/floor")));
        level->mRootSprite->AddChild(cover);
        cover->SetSpritePos(0.0f, 0.0f, -1);
      }
      CV52::TRect over;
      cover->GetSpriteRect(&over, -1);
      for (TWeddingGuest* g : level->mGuests)
        if (g && g->mCurIcon && g->mCurIcon->mVisible && over.Contains(leveltest::scripted::Centre(g->GetRequestIconRect())))
          coveredBubble = true;
    });
    SScriptOptions options = PersonPace();
    options.maxTicks = 1500;
    const SScriptedRunResult result = run.PlayStoryLevel(1, 3, options);
    int answers = 0;
    for (const std::string& line : result.log)
      if (line.find(" serve ") != std::string::npos || line.find(" counter course ") != std::string::npos ||
          line.find(" fetch from ") != std::string::npos)
        ++answers;
    EXPECT_GT(result.seatings, 0);
    if (covered) {
      EXPECT_TRUE(coveredBubble) << "the picture lies over a shown bubble";
      EXPECT_EQ(answers, 0);
    } else {
      EXPECT_GT(answers, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AlongTheStory, PersonWinsTheLevel,
                         ::testing::Values(std::make_pair(1, 4), std::make_pair(1, 5), std::make_pair(1, 6),
                                           std::make_pair(2, 1), std::make_pair(3, 1), std::make_pair(4, 1),
                                           std::make_pair(5, 1), std::make_pair(5, 2), std::make_pair(6, 1),
                                           std::make_pair(7, 1), std::make_pair(8, 1), std::make_pair(9, 1),
                                           std::make_pair(10, 1),
                                           std::make_pair(5, 10), std::make_pair(10, 10),
                                           std::make_pair(15, 10)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return "Level" + std::to_string(info.param.first) + "_" + std::to_string(info.param.second);
                         });

}  // namespace
