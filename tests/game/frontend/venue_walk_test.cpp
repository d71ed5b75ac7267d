// The story's later venues played from the main menu on the sample content,
// headless, from a fresh user folder: for each of the fifteen venues the
// map (the venue at its anchor), the level choice, level 1, the venue's
// comic where one comes first (venues 6 to 15), the invitation, the
// planning and the level in play, with no missing text, no failed script
// and no missing picture on the way; and the crossing from venue 1 into
// venue 2: level 1.10 won by the scripted player, the comic after venue 1,
// the map, and venue 2's first invitation. The taps go where the screens
// draw what they stand for (a window's centre, a cake's picture), found by
// name, so the walk follows the screens wherever they are laid out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "core/sprite/sprite.h"
#include "frontend/choosewedding.h"
#include "frontend/metamap.h"
#include "game/support/playthrough_run.h"

namespace {

using namespace CV52;
using leveltest::PlaythroughRun;
using leveltest::SScriptedRunResult;

// The log lines that say a picture the screens or the level asked for is
// not drawn: a window's image, a sprite's, an animation's strip or its
// description, a level file's, a comic's, a precached one, a picture that
// cannot be found, opened, read or made into a texture.
std::vector<std::string> VenueWalkPictureFaults(const std::vector<PlaythroughRun::SLogLine>& lines) {
  static const char* const kFaults[] = {"cannot be found",        "does not load",
                                        "was not found",          "has no picture",
                                        "Unable to open",         "Failed to open",
                                        "Unable to load",         "Unable to read",
                                        "has no description file", "no texture could be made",
                                        "Can't find the texture", "shows none of its"};
  std::vector<std::string> faults;
  for (const PlaythroughRun::SLogLine& l : lines) {
    // "the picture ... is missing", whoever writes it.
    bool fault = (l.line.find("picture") != std::string::npos || l.line.find("image") != std::string::npos) &&
                 l.line.find("missing") != std::string::npos;
    for (const char* phrase : kFaults) fault = fault || l.line.find(phrase) != std::string::npos;
    if (fault) faults.push_back(std::to_string(l.tick) + " " + l.line);
  }
  return faults;
}

// Every line the engine and the game write for a picture they cannot
// draw counts, and the lines of other lacks do not.
TEST(VenueWalkPictureLines, EveryMissingPictureLineCountsAndNoOtherLine) {
  const std::vector<std::string> missing = {
      "Window image ui/frame.png cannot be found (scripts/menu.lua:12)",
      "TSprite::Init: image \"cake\" of sprite \"top\" does not load; it draws no picture",
      "ERROR: Animation characters/dj/dj_idle has no description file",
      "ERROR: Animation ui/loading: its image ui/loading.png was not found",
      "TTextureCache: ui/map.png has no picture and is not cached",
      "TComicWindow: comicflow5: the picture comics/c5_1 is missing; the strip goes on without it",
      "TComicWindow: comicflow5 shows none of its 3 pictures; it goes on as its button would",
      "TGameLevel: scripts/game1.1.lua: floorImg names the picture floors/f1, which cannot be found",
      "Unable to open png image images/a.png",
      "Unable to load png image images/a.png: not a PNG file",
      "Unable to read image images/a.png: size 0 is out of range",
      "Failed to open texture images/a.pvr",
      "PICTURE [ui/a]: no texture could be made for it",
      "Picture ui/a cannot be found; nothing is drawn for it",
  };
  const std::vector<std::string> others = {
      "Analytics: flurryevents.xml is missing; no analytics event is sent",
      "WARNING: Font file fonts/vagrounded.mvec not found; its text is drawn with the system font",
      "Palette ui/a.pal not found; the picture's own palette is used",
      " ##### : Missing string for label 'loading'",
  };
  std::vector<PlaythroughRun::SLogLine> lines;
  for (const std::string& line : missing) lines.push_back({1, line});
  for (const std::string& line : others) lines.push_back({2, line});
  std::vector<std::string> expected;
  for (const std::string& line : missing) expected.push_back("1 " + line);
  EXPECT_EQ(VenueWalkPictureFaults(lines), expected);
}

// A play-through run with the steps a walk through the screens takes.
class TVenueWalkRun : public PlaythroughRun {
 public:
  using PlaythroughRun::PlaythroughRun;
  using LevelHarness::LogLines;

  // A profile that has played: made as the profile choice makes one, with
  // every later venue revealed on the map already, and `venue` current, so
  // the map opens on it.
  void MakePlayer(int venue) {
    ASSERT_TRUE(RunLua("CreateNewUser('Ann') SetCurrentUser(0)"));
    TSettings* settings = TSettings::GetInstance();
    ASSERT_EQ(settings->GetNumUsers(), 1);
    settings->SetNumIAPVenuesReleased(10);
    settings->SetCurrentVenue(venue);
  }
  bool WaitForScreen(const std::string& name, int maxTicks = 200) {
    return WaitFor([&] { return TopModalName() == name; }, maxTicks);
  }
  // Taps the named window once it is shown.
  bool TapShown(const std::string& name, int maxTicks = 200) {
    if (!WaitFor([&] { return Shown(name); }, maxTicks)) return false;
    return TapWindow(name);
  }
  // Story on the main menu, then the venue at the map's anchor once the
  // strip rests: the level choice of that venue.
  void FromTheMenuToTheLevelChoice(int venue) {
    ASSERT_EQ(TopModalName(), "mainmenu");
    ASSERT_TRUE(TapShown("play"));
    ASSERT_TRUE(WaitFor([] { return TMetaMap::GetInstance() != nullptr; }, 100)) << TopModalName();
    ASSERT_TRUE(WaitForScreen("metamap_window"));
    TMetaMap* map = TMetaMap::GetInstance();
    ASSERT_TRUE(WaitFor([map] { return map->mAutoState == 0 && !map->mRevealing && map->mVelocity == 0.0f; }, 300));
    ASSERT_NE(map->mSelectedVenue, nullptr);
    ASSERT_EQ(map->mSelectedVenue->mVenueId, venue) << "the current venue stands at the anchor";
    TapTheAnchor(map);
    ASSERT_TRUE(WaitForScreen("LevelSelectionDialog")) << TopModalName();
  }
  // A tap on the cake at the map's anchor, once the strip rests.
  void TapTheAnchor(const TMetaMap*) { ASSERT_TRUE(TapTheMapAnchor()); }
  // A tap on the cake of `level` (from 1) in the level choice.
  void ChooseLevel(int level) { ASSERT_TRUE(TapLevelCake(level)) << "level " << level << " is open"; }
  // From the invitation through the planning (the first picture of each
  // row) and the level's introduction into the level in play.
  void FromTheInvitationIntoTheLevel() {
    ASSERT_TRUE(TapShown("plan"));
    ASSERT_TRUE(WaitForScreen("selection")) << TopModalName();
    for (const char* picture : {"buttonImage00", "buttonImage10", "buttonImage20"}) ASSERT_TRUE(TapShown(picture));
    ASSERT_TRUE(TapShown("chooseok"));
    ASSERT_TRUE(TapShown("choosecontinue", 400));
    ASSERT_TRUE(WaitForScreen("levelintro")) << TopModalName();
    ASSERT_TRUE(TapShown("start"));
    ASSERT_TRUE(WaitFor([this] { return Level() && Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 400))
        << TopModalName();
  }

  using LevelHarness::RunLua;
  using LevelHarness::Tap;
  using LevelHarness::Ticks;
};

class VenueWalk : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    mOut = jxTestMakeTempDir("jxvenuewalk");
    ASSERT_FALSE(mOut.empty());
  }
  void TearDown() override { jxTestRemoveTree(mOut); }
  std::string mOut;
};

// Level 1 of the venue, from the map into play: the comic before it where
// the venue has one, the invitation's couple, number and goals filled from
// the level's content, the planning and the level; nothing missing on the
// way.
TEST_P(VenueWalk, LevelOneOfTheVenueIsReachedFromTheMapWithNothingMissing) {
  const int venue = GetParam();
  TVenueWalkRun run(mOut);
  ASSERT_TRUE(run.Start());
  run.MakePlayer(venue);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  run.FromTheMenuToTheLevelChoice(venue);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  run.ChooseLevel(1);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  if (venue >= 6) {
    // The one-picture comic of a shop venue comes before its first level.
    ASSERT_TRUE(run.WaitFor([&] { return run.TopModalName().rfind("comicflow", 0) == 0; }, 100))
        << run.TopModalName();
    ASSERT_TRUE(run.TapShown("continue"));
  }
  ASSERT_TRUE(run.WaitForScreen("invitation")) << run.TopModalName();
  EXPECT_EQ(run.TextOf("level_number"), std::to_string(venue) + ".1");
  const std::string couple = run.TextOf("bride_and_groom_name");
  EXPECT_NE(couple, "#####");
  EXPECT_NE(couple, "");
  EXPECT_NE(run.TextOf("goal_value"), "1000") << "the goal comes from the level's file";
  EXPECT_TRUE(run.Shown("clue0")) << "every couple gives at least one clue";
  run.FromTheInvitationIntoTheLevel();
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  TSettings* settings = TSettings::GetInstance();
  EXPECT_EQ(settings->GetCurrentVenue(), venue);
  EXPECT_EQ(settings->GetCurrentLevel(), 0);
  EXPECT_FALSE(run.Level()->mGuests.empty());
  run.Ticks(50);
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
  EXPECT_EQ(VenueWalkPictureFaults(run.LogLines()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(EveryVenue, VenueWalk, ::testing::Range(1, 16),
                         [](const testing::TestParamInfo<int>& info) { return "Venue" + std::to_string(info.param); });

// A profile that has won 1.1 to 1.9: Story, the map, venue 1, level 10 and
// its wedding, won by the scripted player; the level-end window's button
// leads through the comic after venue 1 to the map, on which venue 2 stands
// at the anchor with its first level open, and on to venue 2's first
// invitation. No finished level stays behind the map.
TEST(VenueCrossing, WinningTheLastLevelOfVenueOneLeadsThroughTheComicAndTheMapToVenueTwo) {
  const std::string out = jxTestMakeTempDir("jxvenuecrossing");
  ASSERT_FALSE(out.empty());
  {
    TVenueWalkRun run(out);
    ASSERT_TRUE(run.Start());
    run.MakePlayer(1);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // What winning 1.1 to 1.9 left behind.
    TSettings* settings = TSettings::GetInstance();
    settings->SetLastLevelReachedForVenue(1, 9);
    TPrefsBase* prefs = settings->GetPreferences();
    for (int level = 1; level <= 9; ++level)
      prefs->SetInt(str::getFormatted("Score1.%d", level), 700, 0, true);
    prefs->SetInt(str("totalScore"), 6300, 0, true);

    run.FromTheMenuToTheLevelChoice(1);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    run.ChooseLevel(10);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(run.WaitForScreen("invitation")) << run.TopModalName();
    EXPECT_EQ(run.TextOf("level_number"), "1.10");
    run.FromTheInvitationIntoTheLevel();
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    const SScriptedRunResult played = run.PlayLevel();
    ASSERT_TRUE(played.finished) << played.failure;
    EXPECT_EQ(played.lastMode, TGameLevel::GM_WON);
    EXPECT_EQ(run.Pref("Score1.10"), played.lastScore);
    ASSERT_TRUE(run.TapShown("continue", 600)) << "the level-end window's button";

    ASSERT_TRUE(run.WaitForScreen("comicflow2")) << run.TopModalName();
    EXPECT_EQ(settings->GetCurrentVenue(), 2);
    EXPECT_EQ(settings->GetCurrentLevel(), 0);
    ASSERT_TRUE(run.TapShown("continue"));
    ASSERT_TRUE(run.WaitForScreen("metamap_window")) << run.TopModalName();
    EXPECT_EQ(run.FindWindow("GameWindow"), nullptr) << "the won level's screen is gone";
    TMetaMap* map = TMetaMap::GetInstance();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(run.WaitFor([map] { return map->mAutoState == 0 && map->mVelocity == 0.0f; }, 300));
    ASSERT_NE(map->mSelectedVenue, nullptr);
    EXPECT_EQ(map->mSelectedVenue->mVenueId, 2);
    run.TapTheAnchor(map);
    ASSERT_TRUE(run.WaitForScreen("LevelSelectionDialog")) << run.TopModalName();
    run.ChooseLevel(1);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(run.WaitForScreen("invitation")) << run.TopModalName();
    EXPECT_EQ(run.TextOf("level_number"), "2.1");
    EXPECT_NE(run.TextOf("bride_and_groom_name"), "#####");
    EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
    EXPECT_EQ(VenueWalkPictureFaults(run.LogLines()), std::vector<std::string>());
  }
  jxTestRemoveTree(out);
}

}  // namespace
