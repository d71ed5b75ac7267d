// The levels past the designed ones (1.6 to 1.10 and every level of
// venues 2 to 15, written by tools/make-sample-level.py from one table):
// each level file loads without a log line, seats every guest it brings,
// gives each seating wish something to be met by, names the right picture
// of each row of its planning and has the texts its screens read; the
// levels get harder along the story, and along the whole story from 1.1 in
// what a player meets; every level's goal is above the largest bonus its
// planning can give; the upgrade after a venue's second
// level offers something in every venue; and a table of the levels across
// the venues is won by the scripted player, which seats guests by their
// wishes, serves from the food counter and takes gifts and requests where
// they go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "base/debug.h"
#include "core/file/file.h"
#include "game/support/content_pictures.h"
#include "game/support/harness_script_world.h"
#include "game/support/planning_picks.h"
#include "gameplay/gamelevel_shared.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/planningselections.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;
using leveltest::RunScripted;
using leveltest::SScriptedRunResult;
using leveltest::SScriptOptions;

// Every derived level, in story order: (venue, level from 1).
std::vector<std::pair<int, int>> DerivedLevelList() {
  std::vector<std::pair<int, int>> levels;
  for (int venue = 1; venue <= 15; ++venue)
    for (int level = venue == 1 ? 6 : 1; level <= 10; ++level) levels.emplace_back(venue, level);
  return levels;
}

std::string DerivedKey(int venue, int level) { return std::to_string(venue) + "." + std::to_string(level); }

class DerivedLevels : public LevelHarness {
 protected:
  SLevelFile Load(int venue, int level) {
    SLevelFile file;
    const std::string name = "scripts/game" + DerivedKey(venue, level) + ".lua";
    EXPECT_TRUE(TLevelFileReader(str(name.c_str()), venue).Load(*mScript, file)) << name;
    return file;
  }
  // The text of a string-table entry; "#####" when there is none.
  std::string Text(const std::string& id) { return Eval("GetString('" + id + "')"); }
};

TEST_F(DerivedLevels, EachLoadsSeatsItsGuestsAndHasItsPlanningAndTexts) {
  for (const auto& [venue, level] : DerivedLevelList()) {
    const std::string key = DerivedKey(venue, level);
    SCOPED_TRACE(key);
    TDbgCapture log;
    const SLevelFile file = Load(venue, level);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    EXPECT_TRUE(file.mBasic.mPresent);
    EXPECT_FALSE(file.mSetting.mArcade);
    EXPECT_FALSE(file.mSetting.mTutorial);
    EXPECT_LT(file.mSetting.mPassScore, file.mSetting.mHighScore);
    const auto& tables = file.mObjects.mTables;
    const auto& guests = file.mObjects.mGuests;
    int seats = 0;
    for (const auto& t : tables) seats += t.mNumChairs;
    // A wedding crasher is thrown out, never seated.
    const auto crashers = std::count_if(guests.begin(), guests.end(),
                                        [](const SLevelGuestEntry& g) { return g.mType == 19 || g.mType == 20; });
    EXPECT_GE(seats, static_cast<int>(guests.size() - static_cast<size_t>(crashers))) << "a chair for every guest";
    std::multiset<int32_t> types;
    for (const SLevelGuestEntry& g : guests) types.insert(g.mType);
    for (const SLevelGuestEntry& g : guests) {
      EXPECT_TRUE(g.mHasImages);
      EXPECT_GT(g.mTolerance, 0);
      // A liked type is another guest's, and so is a type not to be sat
      // next to (its cross shows over that guest's picture); a wished
      // table exists.
      for (int32_t liked : g.mLikes)
        EXPECT_GE(types.count(liked), liked == g.mType ? 2u : 1u) << "likes " << liked;
      if (g.mMatchType >= 20 && g.mMatchType < 100) {
        EXPECT_GE(types.count(g.mMatchType - 20), 1u) << "not next to " << g.mMatchType - 20;
      }
      if (g.mMatchType >= 100) {
        EXPECT_LT(g.mMatchType - 100, static_cast<int32_t>(tables.size()));
      }
    }
    // The planning script names the right picture of each row; the shared
    // screen it runs is left out here (the walk through the venues opens it).
    const std::string planning = "scripts/selection_scripts/selection" + key + ".lua";
    ASSERT_TRUE(TFile::Exists(str(planning.c_str())));
    ASSERT_TRUE(RunLua("gPlanningRight = nil local run = dofile "
                       "dofile = function(file) if file ~= 'scripts/selection_scripts/planning.lua' then "
                       "return run(file) end end "
                       "run('" + planning + "') dofile = run"));
    EXPECT_EQ(Eval("#gPlanningRight"), "3");
    for (int row = 1; row <= 3; ++row) {
      const std::string right = Eval("gPlanningRight[" + std::to_string(row) + "]");
      EXPECT_TRUE(right == "0" || right == "1" || right == "2") << "row " << row << ": " << right;
    }
    // The texts of the invitation, the level and the level end.
    for (const std::string& id : {"coupleName_" + key, "clue_" + key + "_0", "noteText" + key, "winText" + key,
                                  "loseText" + key}) {
      EXPECT_NE(Text(id), "#####") << id;
      EXPECT_NE(Text(id), "") << id;
    }
  }
}

// Along the story no level brings fewer guests, gives them more patience or
// asks fewer points a guest than the one before, and the last is harder
// than the first in each.
TEST_F(DerivedLevels, GetHarderAlongTheStory) {
  const std::vector<std::pair<int, int>> levels = DerivedLevelList();
  const SLevelFile first = Load(levels.front().first, levels.front().second);
  const SLevelFile last = Load(levels.back().first, levels.back().second);
  size_t guests = 0;
  int32_t tolerance = INT32_MAX;
  double goalPerGuest = 0;
  for (const auto& [venue, level] : levels) {
    SCOPED_TRACE(DerivedKey(venue, level));
    const SLevelFile file = Load(venue, level);
    const auto& list = file.mObjects.mGuests;
    ASSERT_FALSE(list.empty());
    EXPECT_GE(list.size(), guests);
    EXPECT_LE(list.front().mTolerance, tolerance);
    const double perGuest = static_cast<double>(file.mSetting.mPassScore) / static_cast<double>(list.size());
    EXPECT_GE(perGuest, goalPerGuest - 1e-9);
    guests = list.size();
    tolerance = list.front().mTolerance;
    goalPerGuest = perGuest;
  }
  EXPECT_GT(last.mObjects.mGuests.size(), first.mObjects.mGuests.size());
  EXPECT_LT(last.mObjects.mGuests.front().mTolerance, first.mObjects.mGuests.front().mTolerance);
  EXPECT_GT(last.mSetting.mPassScore, first.mSetting.mPassScore);
}

// The whole story as the game loads it, from the designed levels (1.1 to
// 1.5, as the sample ships them) through every later one to 15.10, in what
// a player meets: no level brings fewer guests who give points (a wedding
// crasher gives none and is not counted), gives them more patience, gives
// more back per wish met, leaves a wider gap between two figures stepping
// into the line (crashers among them: each asks to be dealt with) or wider
// gaps on the whole, lets a seated guest wait longer before it holds out its
// gift or rest longer before a course, asks fewer courses, asks fewer points
// a guest who gives them or a lower expert goal than the one before; and the
// last is harder than the first in each that a level can raise.
class WholeStory : public DerivedLevels {
 public:
  WholeStory() { mOptions.quickLevels = false; }
};

// Every level of the story in its order: (venue, level from 1).
std::vector<std::pair<int, int>> WholeStoryLevels() {
  std::vector<std::pair<int, int>> levels;
  for (int level = 1; level <= 5; ++level) levels.emplace_back(1, level);
  for (const auto& derived : DerivedLevelList()) levels.push_back(derived);
  return levels;
}

TEST_F(WholeStory, NoLevelIsEasierThanTheOneBeforeFromTheFirstToTheLast) {
  struct SDifficulty {
    std::string key;
    size_t guests = 0;  // who give points
    int32_t patience = 0, refill = 0, courses = 0;
    // Between two figures' arrivals: the widest, and the mean.
    int32_t widestGap = 0;
    double meanGap = 0;
    // The longest a guest who gives points sits before its gift, and rests
    // before a course the level serves.
    int32_t giftWait = 0, courseWait = 0;
    int32_t goal = 0, expert = 0;
    double goalPerGuest = 0;
  };
  std::vector<SDifficulty> story;
  for (const auto& [venue, level] : WholeStoryLevels()) {
    SDifficulty d;
    d.key = DerivedKey(venue, level);
    SCOPED_TRACE(d.key);
    const SLevelFile file = Load(venue, level);
    const auto& figures = file.mObjects.mGuests;
    ASSERT_GE(figures.size(), 2u);
    d.patience = figures.front().mTolerance;
    std::vector<int32_t> arrivals;
    for (const SLevelGuestEntry& g : figures) {
      EXPECT_EQ(g.mTolerance, d.patience) << "one patience a level";
      arrivals.push_back(g.mWaitBeforeSit);
      if (IsCrasherType(g.mType)) continue;
      ++d.guests;
      d.giftWait = std::max(d.giftWait, g.mWaitBeforeGift);
      // The rest before each course up to the level's last (2 the
      // appetizer, 3 dinner, 4 the cake).
      const int32_t rests[] = {g.mWaitBeforeAppetizer, g.mWaitBeforeDinner, g.mWaitBeforeCake};
      for (int32_t course = 2; course <= std::min(file.mSetting.mLastRequest, 4); ++course)
        d.courseWait = std::max(d.courseWait, rests[course - 2]);
    }
    ASSERT_GT(d.guests, 0u);
    // A figure steps forward its wait after the play starts, in the order of
    // those waits.
    std::sort(arrivals.begin(), arrivals.end());
    for (size_t i = 1; i < arrivals.size(); ++i) d.widestGap = std::max(d.widestGap, arrivals[i] - arrivals[i - 1]);
    d.meanGap = static_cast<double>(arrivals.back() - arrivals.front()) / static_cast<double>(arrivals.size() - 1);
    d.refill = file.mSetting.mPatienceBonusTime;
    d.courses = file.mSetting.mLastRequest;
    d.goal = file.mSetting.mPassScore;
    d.expert = file.mSetting.mHighScore;
    d.goalPerGuest = static_cast<double>(d.goal) / static_cast<double>(d.guests);
    EXPECT_LT(d.goal, d.expert);
    story.push_back(d);
  }
  ASSERT_EQ(story.size(), 150u);
  for (size_t i = 1; i < story.size(); ++i) {
    const SDifficulty& before = story[i - 1];
    const SDifficulty& now = story[i];
    SCOPED_TRACE(before.key + " to " + now.key);
    EXPECT_GE(now.guests, before.guests);
    EXPECT_LE(now.patience, before.patience);
    EXPECT_LE(now.refill, before.refill);
    EXPECT_LE(now.widestGap, before.widestGap);
    EXPECT_LE(now.meanGap, before.meanGap + 1e-9);
    EXPECT_LE(now.giftWait, before.giftWait);
    EXPECT_LE(now.courseWait, before.courseWait);
    EXPECT_GE(now.courses, before.courses);
    EXPECT_GE(now.goalPerGuest, before.goalPerGuest - 1e-9);
    EXPECT_GE(now.expert, before.expert);
  }
  const SDifficulty& first = story.front();
  const SDifficulty& last = story.back();
  EXPECT_GT(last.guests, first.guests);
  EXPECT_LT(last.patience, first.patience);
  EXPECT_LT(last.refill, first.refill);
  EXPECT_LT(last.widestGap, first.widestGap);
  EXPECT_LT(last.giftWait, first.giftWait);
  EXPECT_LT(last.courseWait, first.courseWait);
  EXPECT_GT(last.goalPerGuest, first.goalPerGuest);
  EXPECT_GT(last.expert, first.expert);
  // Past the designed levels the story keeps rising: 15.10 is harder than
  // 1.5, not only no easier.
  const SDifficulty& designedLast = story[4];
  EXPECT_EQ(designedLast.key, "1.5");
  EXPECT_GT(last.guests, designedLast.guests);
  EXPECT_LT(last.patience, designedLast.patience);
  EXPECT_LT(last.widestGap, designedLast.widestGap);
  EXPECT_LT(last.giftWait, designedLast.giftWait);
  EXPECT_GT(last.goalPerGuest, designedLast.goalPerGuest);
  EXPECT_GT(last.expert, designedLast.expert);
}

// Each thing a level can hold first comes, along the story, at the level
// the table names, stays in every level after it, and is taught by the note
// of that first level (the planner's bubble as it opens): the note holds
// each of the row's words, whole. Whether a level holds a thing is read
// from the level as the game loads it, so a level file that loses a thing,
// or brings it before its teaching note, is found here.
using TStoryHolds = std::function<bool(const SLevelFile&)>;

bool StoryAnyGuest(const SLevelFile& file, const std::function<bool(const SLevelGuestEntry&)>& test) {
  return std::any_of(file.mObjects.mGuests.begin(), file.mObjects.mGuests.end(), test);
}

// The note's words in lower case: letters and apostrophes, nothing else.
std::set<std::string> StoryNoteWords(const std::string& note) {
  std::set<std::string> words;
  std::string word;
  for (const char c : note + " ") {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  return words;
}

// A disaster or a tipping cake tried later than this is met by no player:
// a level's guests are seated and served within its first minute.
constexpr int kStoryTroubleDelayMs = 60000;

struct SStoryMechanic {
  const char* what;
  const char* first;  // the level where it first comes: "venue.level"
  TStoryHolds holds;
  std::vector<std::string> words;  // each a whole word of the first level's note
};

const std::vector<SStoryMechanic>& StoryMechanics() {
  static const std::vector<SStoryMechanic> mechanics = {
      // Crashers (types 19 and 20) ask for a seat like guests and are
      // dragged onto the exit sign.
      {"a wedding crasher, thrown out at the exit sign", "1.5",
       [](const SLevelFile& f) {
         return StoryAnyGuest(f, [](const SLevelGuestEntry& g) { return g.mType == 19 || g.mType == 20; });
       },
       {"crashers", "drag", "exit", "sign"}},
      // The wish code 20 + a type: not next to a guest of that type, whose
      // picture shows crossed over the guest; one of that type comes.
      {"a guest who will not sit next to a kind of guest, shown by a cross", "1.6",
       [](const SLevelFile& f) {
         return StoryAnyGuest(f, [&f](const SLevelGuestEntry& g) {
           return g.mMatchType >= 20 && g.mMatchType < 100 &&
                  StoryAnyGuest(f, [&g](const SLevelGuestEntry& o) { return &o != &g && o.mType == g.mMatchType - 20; });
         });
       },
       {"cross", "apart", "angry", "patience"}},
      {"a sleepy guest's coffee, brought by the planner", "2.1",
       [](const SLevelFile& f) { return StoryAnyGuest(f, [](const SLevelGuestEntry& g) { return g.mPercentRequestCoffee > 0; }); },
       {"coffee", "tap", "planner"}},
      {"a weepy guest's tissue, brought by the planner", "2.1",
       [](const SLevelFile& f) { return StoryAnyGuest(f, [](const SLevelGuestEntry& g) { return g.mPercentRequestTissue > 0; }); },
       {"tissue", "tap", "planner"}},
      {"a rowdy bridesmaid, calmed by the planner", "3.1",
       [](const SLevelFile& f) { return StoryAnyGuest(f, [](const SLevelGuestEntry& g) { return g.mPercentRequestRowdy > 0; }); },
       {"rowdy", "bridesmaid", "calms", "tap"}},
      {"a guest who asks to be reseated, dragged where its balloon shows", "4.1",
       [](const SLevelFile& f) {
         return f.RequestResitAllowed() &&
                StoryAnyGuest(f, [](const SLevelGuestEntry& g) { return g.mPercentRequestResit > 0; });
       },
       {"reseated", "drag", "balloon"}},
      {"a disaster (pigeons on the food counter, a dog), chased out by the planner", "5.1",
       [](const SLevelFile& f) {
         // Tried within the first minute of play, as one of the two kinds.
         const std::string kind = f.mSetting.mDisasterType.get_utf8();
         return f.mSetting.mDisasterChance > 0 && f.mSetting.mDisasterDelay <= kStoryTroubleDelayMs &&
                (kind == "dog" || kind == "pigeons");
       },
       {"pigeons", "dog", "tap", "planner"}},
      {"the cake table tipping over, set right by the planner", "6.1",
       [](const SLevelFile& f) {
         return f.mSetting.mCakeTipChance > 0 && f.mSetting.mCakeTipDelay <= kStoryTroubleDelayMs;
       },
       {"cake", "tip", "tap", "planner"}},
      {"a speaker on fire as guests dance, put out by the planner", "7.1",
       [](const SLevelFile& f) { return f.mSetting.mSpeakerChance > 0; },
       {"speaker", "fire", "tap", "flames", "planner"}},
      // The love match pairs a man who came alone (types 9 to 14) with
      // another guest (0 to 8); it can start only within the level's time.
      {"the love match, taken up at the planner and made by seating the pair side by side", "8.1",
       [](const SLevelFile& f) {
         return f.mSetting.mMatchGameDelay < 600000 && f.mSetting.mMatchGameLength > 0 &&
                StoryAnyGuest(f, [](const SLevelGuestEntry& g) { return g.mType >= 9 && g.mType <= 14; }) &&
                StoryAnyGuest(f, [](const SLevelGuestEntry& g) { return g.mType >= 0 && g.mType <= 8; });
       },
       {"love", "balloon", "tap", "drag"}},
      {"guest favours from the wrapping station, laid on a chair by the planner", "9.1",
       [](const SLevelFile& f) { return f.mSetting.mGuestsFavors && f.mSetting.mFavorAppearTime < 600000; },
       {"card", "tap", "chair"}},
      {"the planner's scripted problem, answered at its alert", "10.1",
       [](const SLevelFile& f) {
         return std::any_of(f.mObjects.mEvents.begin(), f.mObjects.mEvents.end(),
                            [](const SLevelEventEntry& e) { return e.mDelay < 600000 && !e.mEffectsPath.empty(); });
       },
       {"alert", "tap", "fix"}},
  };
  return mechanics;
}

TEST_F(WholeStory, EachMechanicFirstComesWhereItsNoteTeachesItAndStays) {
  const std::vector<SStoryMechanic>& mechanics = StoryMechanics();
  std::vector<std::string> first(mechanics.size());
  std::vector<std::vector<std::string>> lostAt(mechanics.size());
  // The plain and the special state of each guest type with a problem.
  std::map<int32_t, std::pair<std::string, std::string>> problemRows;
  for (const auto& [venue, level] : WholeStoryLevels()) {
    const std::string key = DerivedKey(venue, level);
    SCOPED_TRACE(key);
    const SLevelFile file = Load(venue, level);
    for (size_t m = 0; m < mechanics.size(); ++m) {
      const bool holds = mechanics[m].holds(file);
      if (holds && first[m].empty()) first[m] = key;
      if (!holds && !first[m].empty()) lostAt[m].push_back(key);
    }
    // A guest's problem shows as its type's special state, and only the
    // types the planner answers have one: the sleepy uncles (15, 17, 18)
    // take a coffee, the weepy aunt (16) a tissue, a bridesmaid (6 to 8) is
    // calmed. Of any other type the problem could never be answered.
    for (const SLevelGuestEntry& g : file.mObjects.mGuests) {
      const bool uncle = g.mType == 15 || g.mType == 17 || g.mType == 18;
      const bool bridesmaid = g.mType >= 6 && g.mType <= 8;
      EXPECT_TRUE(g.mPercentRequestCoffee == 0 || uncle) << "coffee for type " << g.mType;
      EXPECT_TRUE(g.mPercentRequestTissue == 0 || g.mType == 16) << "a tissue for type " << g.mType;
      EXPECT_TRUE(g.mPercentRequestRowdy == 0 || bridesmaid) << "rowdy type " << g.mType;
      if (!uncle && !bridesmaid && g.mType != 16) continue;
      ASSERT_LT(static_cast<size_t>(g.mType), file.mCharImages.size());
      const std::vector<str>& row = file.mCharImages[static_cast<size_t>(g.mType)];
      EXPECT_GE(row.size(), 9u) << "type " << g.mType << " has no special state to show its problem";
      if (row.size() >= 9) problemRows.emplace(g.mType, std::make_pair(row[1].get_utf8(), row[8].get_utf8()));
    }
  }
  // A person tells the problem by the figure: each frame of the special
  // state differs from the plain state's in a good share of its pixels.
  EXPECT_FALSE(problemRows.empty());
  for (const auto& [type, names] : problemRows) {
    SCOPED_TRACE(names.second);
    const std::vector<leveltest::SContentPicture> plain = leveltest::LoadContentFrames(names.first);
    const std::vector<leveltest::SContentPicture> special = leveltest::LoadContentFrames(names.second);
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(special.size(), plain.size());
    for (size_t f = 0; f < plain.size(); ++f) {
      ASSERT_EQ(special[f].mWidth, plain[f].mWidth);
      ASSERT_EQ(special[f].mHeight, plain[f].mHeight);
      int differ = 0;
      for (int y = 0; y < plain[f].mHeight; ++y)
        for (int x = 0; x < plain[f].mWidth; ++x) differ += leveltest::ContentColoursDiffer(plain[f].At(x, y), special[f].At(x, y));
      EXPECT_GE(differ * 20, plain[f].mWidth * plain[f].mHeight) << "frame " << f << ": " << differ << " pixels differ";
    }
  }
  for (size_t m = 0; m < mechanics.size(); ++m) {
    const SStoryMechanic& mechanic = mechanics[m];
    SCOPED_TRACE(mechanic.what);
    EXPECT_EQ(first[m], mechanic.first);
    EXPECT_TRUE(lostAt[m].empty()) << "gone again at " << lostAt[m].front();
    if (first[m].empty()) continue;
    const std::string note = Text("noteText" + first[m]);
    const std::set<std::string> words = StoryNoteWords(note);
    for (const std::string& word : mechanic.words)
      EXPECT_TRUE(words.count(word)) << first[m] << "'s note lacks \"" << word << "\": \"" << note << "\"";
  }
}

// Every level as shipped, opened as a level is opened without a planning
// before it (the skipped planning's picks, every one right), and its
// planning script: the goal the level sets is above the largest planning
// bonus it can give, the points of a right pick times the most picks that
// can be right (a row of its planning holding a right pick, or the skipped
// planning's), so "Goal reached!" waits for the player's play.
class WholeStoryPlayed : public leveltest::LevelPlayTest {
 public:
  WholeStoryPlayed() { mOptions.quickLevels = false; }
};

TEST_F(WholeStoryPlayed, EveryGoalIsAboveTheLargestPlanningBonus) {
  ASSERT_TRUE(StartContent());
  Ticks(3);
  for (const auto& [venue, level] : WholeStoryLevels()) {
    const std::string key = DerivedKey(venue, level);
    SCOPED_TRACE(key);
    TGameLevel* game = PlayOpenedLevel(venue, level - 1, 200);
    ASSERT_NE(game, nullptr);
    const int skippedPicks = TPlanningSelections::GetInstance()->mCorrectChoices;
    ASSERT_GT(skippedPicks, 0);
    ASSERT_GT(game->mPlanningBonusPoints, 0);
    const int pointsPerPick = game->mPlanningBonusPoints / skippedPicks;
    EXPECT_EQ(pointsPerPick * skippedPicks, game->mPlanningBonusPoints);
    ASSERT_TRUE(RunLua(leveltest::LevelPlanningPicksLua(key)));
    int rowsWithARightPick = 0;
    for (const auto& row : leveltest::ParsePlanningPicks(Eval(leveltest::kPlanningPicksGlobal), key))
      rowsWithARightPick += std::any_of(row.begin(), row.end(), [](const leveltest::SPlanningPick& p) { return p.right; });
    const int largestBonus = pointsPerPick * std::max(rowsWithARightPick, skippedPicks);
    const int goal = game->GetScoreTable().mGoalScore;
    EXPECT_GT(goal, largestBonus);
    // The bonus alone has not reached the goal a few ticks into the play.
    Ticks(5);
    EXPECT_FALSE(game->mGoalReached) << "score " << game->GetScoreTable().GetScore() << ", goal " << goal;
  }
}

// The free upgrade after a venue's second level offers something in every
// venue, so the story goes on past it.
TEST_F(DerivedLevels, TheUpgradeAfterTheSecondLevelOffersAnUpgradeInEveryVenue) {
  ASSERT_TRUE(StartContent());
  ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50));
  for (int venue = 1; venue <= 15; ++venue) {
    SCOPED_TRACE(venue);
    TSettings::GetInstance()->SetCurrentVenue(venue);
    TSettings::GetInstance()->SetCurrentLevel(1);
    ASSERT_TRUE(RunLua("DisplayDialog{ [=====[scripts/upgradeswindow.lua]=====], body=[=====[]=====], "
                       "title=[=====[Select Upgrade]=====], name=[=====[UpgradeWindow]=====] }"));
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "UpgradeWindow"; }, 50)) << TopModalName();
    Ticks(2);
    EXPECT_TRUE(Shown("button1"));
    ASSERT_TRUE(RunLua("PopModal('UpgradeWindow')"));
    ASSERT_TRUE(TickUntil([this] { return TopModalName() == "mainmenu"; }, 50)) << TopModalName();
  }
}

class DerivedLevelWon : public ::testing::TestWithParam<std::pair<int, int>> {};

// The first and the last derived level, the first and the last of a
// story venue, a shop venue's first, and levels spread over the rest.
TEST_P(DerivedLevelWon, TheScriptedPlayerWinsIt) {
  const auto [venue, level] = GetParam();
  leveltest::THarnessRun run;
  ASSERT_TRUE(run.Start());
  const SScriptedRunResult result = run.PlayStoryLevel(venue, level, SScriptOptions());
  ASSERT_TRUE(result.finished) << result.failure;
  EXPECT_EQ(result.lastMode, TGameLevel::GM_WON) << "score " << result.lastScore;
  EXPECT_EQ(result.lastScreen, "outro");
  EXPECT_GT(result.seatings, 0);
}

INSTANTIATE_TEST_SUITE_P(AcrossTheVenues, DerivedLevelWon,
                         ::testing::Values(std::make_pair(1, 6), std::make_pair(1, 10), std::make_pair(2, 1),
                                           std::make_pair(3, 4), std::make_pair(4, 7), std::make_pair(5, 10),
                                           std::make_pair(6, 1), std::make_pair(8, 5), std::make_pair(10, 8),
                                           std::make_pair(12, 3), std::make_pair(14, 6), std::make_pair(15, 10)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return "Level" + std::to_string(info.param.first) + "_" + std::to_string(info.param.second);
                         });

}  // namespace
