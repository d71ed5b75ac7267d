// The pause menu's way back to the main menu, from every way a level can be
// reached on the sample content: straight from the menu, through the venue
// map, the invitation and the planning, again after a loss from the
// level-end screen's button, on to the next wedding after a win, through the
// upgrade dialog that follows a win, and through the comic that follows the
// last wedding of a venue. Each route is a fresh run from a fresh user
// folder. Once the menu is back: it is on top with the modal stack it had
// at first, the level is gone, as many windows are alive and touch handlers
// registered as at the first menu, no sound the level started plays on,
// and nothing logged a script failure or missing content.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/prefs.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "game/support/playthrough_run.h"
#include "gameplay/caketable.h"
#include "support/scratch.h"

namespace {

using namespace CV52;
using leveltest::PlaythroughRun;

// The sound group of music (the engine's group 1).
constexpr int32_t kPauseRouteMusicGroup = 1;

// A play-through run that also keeps every sound it started, to ask later
// whether it still plays.
class PauseRouteRun : public PlaythroughRun {
 public:
  using PlaythroughRun::PlaythroughRun;

  bool StartAndWatchSounds() {
    if (!Start()) return false;
    if (TSoundManager* sound = TSoundManager::GetInstance())
      sound->SetStartObserver([this](const std::shared_ptr<TSoundInstance>& instance) {
        const std::shared_ptr<TSound> s = instance ? instance->GetSound() : nullptr;
        mSounds.push_back({mTick, s ? s->GetFile().get_utf8() : std::string()});
        mStarted.push_back({mTick, instance});
      });
    return true;
  }
  // The music (the level's tracks loop) started from tick `from` on: each
  // track as "<tick> <file>", with " playing" while it still plays. One-shot
  // effects are left out: they play out by themselves.
  std::vector<std::string> MusicSince(int from) {
    std::vector<std::string> music;
    for (const SStarted& s : mStarted) {
      const std::shared_ptr<TSoundInstance> instance = s.instance.lock();
      if (s.tick < from || !instance || instance->GetGroupId() != kPauseRouteMusicGroup) continue;
      const std::shared_ptr<TSound> sound = instance->GetSound();
      const bool playing = !instance->IsDropped() && !instance->IsDonePlaying();
      music.push_back(std::to_string(s.tick) + " " + (sound ? sound->GetFile().get_utf8() : std::string("?")) +
                      (playing ? " playing" : ""));
    }
    return music;
  }
  // The sounds of any kind started from tick `from` on.
  std::vector<std::string> StartedSince(int from) const {
    std::vector<std::string> started;
    for (const SSound& s : mSounds)
      if (s.tick >= from) started.push_back(std::to_string(s.tick) + " " + s.name);
    return started;
  }
  size_t ModalDepth() const { return mWm->GetModalStack().size(); }
  // Whether the level window lies over the whole screen, as it must to take
  // the player's taps anywhere on the floor.
  bool LevelCoversTheScreen() {
    TGameLevel* level = Level();
    if (!level) return false;
    TRect r;
    level->GetWindowRect(&r);
    return r.left == 0 && r.top == 0 && r.right == mWidth && r.bottom == mHeight;
  }
  // The modal stack's names, bottom first.
  std::string ModalNames() const {
    std::string names;
    for (const TModalWindow* m : mWm->GetModalStack()) names += " " + (m ? m->GetName().get_utf8() : std::string());
    return names;
  }

  // Waits until the named screen is on top; false, with the stack in the
  // failure, when it does not come within `ticks`.
  bool AwaitTop(const std::string& name, int ticks = 250) {
    if (WaitFor([&] { return LevelHarness::TopModalName() == name; }, ticks)) return true;
    ADD_FAILURE() << "waiting for " << name << "; the modal stack:" << ModalNames();
    return false;
  }
  // Taps the named window of the top screen; false, with a failure, when
  // there is none shown.
  bool TapShown(const std::string& name) {
    if (!WaitFor([&] { return Shown(name); }, 250)) {
      ADD_FAILURE() << name << " is not shown on " << LevelHarness::TopModalName();
      return false;
    }
    return TapWindow(name);
  }
  // Waits until a level is in play on top.
  bool AwaitPlay() {
    if (!AwaitTop("maingamewindow")) return false;
    if (WaitFor([&] { return Level() && Level()->GetGameMode() == TGameLevel::GM_PLAY; }, 500)) return true;
    ADD_FAILURE() << "the level does not start";
    return false;
  }
  void SetGlobalPref(const char* key, int value) {
    TSettings::GetInstance()->GetPreferences()->SetInt(str(key), value, -1, true);
  }
  // Ends the level in play through the testers' switch of the pause button
  // ("instantwin" or "instantlose") and waits for the level-end screen. The
  // win switch ends the level won at any score, while the level-end screen
  // reads a score under the goal as a loss and offers a loss's ways on: a
  // win first brings the score to the goal, as a won wedding has it.
  bool EndLevel(const char* how) {
    if (std::string(how) == "instantwin" && Level())
      Level()->GetScoreTable().SetScore(Level()->GetScoreTable().mGoalScore);
    SetGlobalPref(how, 1);
    const bool tapped = TapShown("pause");
    SetGlobalPref(how, 0);
    return tapped && AwaitTop("outro", 500);
  }

  using LevelHarness::Ticks;
  using LevelHarness::mSounds;
  using LevelHarness::mWm;

 private:
  struct SStarted {
    int tick;
    std::weak_ptr<TSoundInstance> instance;
  };
  std::vector<SStarted> mStarted;
};

// The first picture of each row of the planning.
const std::vector<const char*> kPauseRouteFirstPicks = {"buttonImage00", "buttonImage10", "buttonImage20"};

// From the invitation on top to its level in play: with `skip` past the
// planning (the first wedding offers it), else through the planning with
// `picks` picked (a picture a row).
bool PauseRouteFromInvitation(PauseRouteRun& run, bool skip,
                              const std::vector<const char*>& picks = kPauseRouteFirstPicks) {
  if (!run.AwaitTop("invitation")) return false;
  if (skip) {
    if (!run.TapShown("skip")) return false;
  } else {
    if (!run.TapShown("plan") || !run.AwaitTop("selection")) return false;
    for (const char* pick : picks)
      if (!run.TapShown(pick)) return false;
    // The picks are scored one by one before Continue shows.
    if (!run.TapShown("chooseok") || !run.TapShown("choosecontinue")) return false;
  }
  return run.AwaitTop("levelintro") && run.TapShown("start") && run.AwaitPlay();
}

// Through the venue map, the level choice, the invitation and the planning
// into level 1.1, as "to-level-1.1.txt" goes (the play-through test checks
// its steps).
bool PauseRouteThroughTheMap(PauseRouteRun& run) {
  run.mChecksWanted = false;
  const bool played = run.PlayScenario("to-level-1.1.txt", {});
  run.mChecksWanted = true;
  return played && run.AwaitPlay();
}

struct SPauseRoute {
  const char* name;
  std::function<bool(PauseRouteRun&)> intoLevel;
  // The level in play at the end of the route: venue and level (from 0).
  int venue, level;
  // The modals over the main menu while the level plays: the level's own,
  // whatever led to it.
  size_t levelModals;
};

// The routes' last part follows the one before it, so each is written out
// as the steps it adds.
const SPauseRoute kPauseRoutes[] = {
    {"Play on the menu",
     [](PauseRouteRun& run) { return run.TapShown("playlevel") && run.AwaitPlay(); }, 1, 0, 1},
    {"the venue map", [](PauseRouteRun& run) { return PauseRouteThroughTheMap(run); }, 1, 0, 1},
    {"a retry after a loss",
     [](PauseRouteRun& run) {
       return PauseRouteThroughTheMap(run) && run.EndLevel("instantlose") && run.TapShown("again") &&
              PauseRouteFromInvitation(run, true);
     },
     1, 0, 1},
    {"two retries after losses",
     [](PauseRouteRun& run) {
       return PauseRouteThroughTheMap(run) && run.EndLevel("instantlose") && run.TapShown("again") &&
              PauseRouteFromInvitation(run, false) && run.EndLevel("instantlose") && run.TapShown("again") &&
              PauseRouteFromInvitation(run, true);
     },
     1, 0, 1},
    {"the next wedding after a win",
     [](PauseRouteRun& run) {
       return PauseRouteThroughTheMap(run) && run.EndLevel("instantwin") && run.TapShown("continue") &&
              PauseRouteFromInvitation(run, false);
     },
     1, 1, 1},
    {"the upgrade dialog after a win",
     [](PauseRouteRun& run) {
       if (!PauseRouteThroughTheMap(run) || !run.EndLevel("instantwin") || !run.TapShown("continue") ||
           !PauseRouteFromInvitation(run, false) || !run.EndLevel("instantwin") || !run.TapShown("continue"))
         return false;
       return run.AwaitTop("UpgradeWindow") && run.TapShown("button1") && run.TapShown("chooseok") &&
              PauseRouteFromInvitation(run, false);
     },
     1, 2, 1},
    // The last wedding of venue 1 won leads through a comic, which puts the
    // venue map in the won level's place, to the next venue's first
    // wedding. The level in play stands for the last one.
    {"the comic after a venue's last wedding",
     [](PauseRouteRun& run) {
       if (!PauseRouteThroughTheMap(run) || !run.EndLevel("instantwin")) return false;
       TSettings* settings = TSettings::GetInstance();
       settings->SetCurrentLevel(9);
       if (!run.TapShown("continue") || !run.AwaitTop("comicflow2")) return false;
       EXPECT_EQ(settings->GetCurrentVenue(), 2) << "the win moved on to the next venue";
       if (!run.TapShown("continue") || !run.AwaitTop("metamap_window") || !run.TapTheMapAnchor() ||
           !run.AwaitTop("LevelSelectionDialog") || !run.TapLevelCake(1))
         return false;
       // A wedding not played before is planned: it offers no skip.
       return PauseRouteFromInvitation(run, false);
     },
     2, 0, 1},
};

class PauseMenuRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    mOut = jxTestMakeTempDir("jxpauseroutes");
    ASSERT_FALSE(mOut.empty());
  }
  void TearDown() override { jxTestRemoveTree(mOut); }
  std::string mOut;
};

TEST_F(PauseMenuRoutes, PauseMenuReachesTheMainMenuFromEveryRouteIntoALevel) {
  int index = 0;
  for (const SPauseRoute& route : kPauseRoutes) {
    SCOPED_TRACE(route.name);
    PauseRouteRun run(mOut + "/route" + std::to_string(index++));
    ASSERT_TRUE(run.StartAndWatchSounds());
    const size_t menuDepth = run.ModalDepth();
    const int menuWindows = PlaythroughRun::LiveWindows();
    const size_t menuHandlers = PlaythroughRun::TouchHandlers();
    ASSERT_GT(menuWindows, 0);
    ASSERT_GT(menuHandlers, 0u);

    ASSERT_TRUE(route.intoLevel(run));
    TSettings* settings = TSettings::GetInstance();
    EXPECT_EQ(settings->GetCurrentVenue(), route.venue);
    EXPECT_EQ(settings->GetCurrentLevel(), route.level);
    // No screen of an earlier level or its preparation stays below this
    // one: each route stacks as deep as it must and no deeper.
    EXPECT_EQ(run.ModalDepth(), menuDepth + route.levelModals) << "the modal stack:" << run.ModalNames();
    EXPECT_TRUE(run.LevelCoversTheScreen());
    // The level plays a while with its music.
    run.Ticks(50);
    std::vector<std::string> music = run.MusicSince(0);
    EXPECT_NE(std::find_if(music.begin(), music.end(),
                           [](const std::string& m) { return m.find(" playing") != std::string::npos; }),
              music.end())
        << "no music plays in the level";

    ASSERT_TRUE(run.TapShown("pause"));
    ASSERT_TRUE(run.AwaitTop("pausemenu"));
    ASSERT_TRUE(run.TapShown("mainmenu"));
    ASSERT_TRUE(run.AwaitTop("mainmenu", 50));
    const int menuTick = run.mTick;
    // A level left alive anywhere would go on starting sounds meanwhile.
    run.Ticks(100);
    EXPECT_EQ(run.ModalDepth(), menuDepth) << "the modal stack:" << run.ModalNames();
    EXPECT_EQ(run.Level(), nullptr) << "the level is gone";
    EXPECT_EQ(PlaythroughRun::LiveWindows(), menuWindows);
    EXPECT_EQ(PlaythroughRun::TouchHandlers(), menuHandlers);
    music = run.MusicSince(0);
    EXPECT_EQ(std::find_if(music.begin(), music.end(),
                           [](const std::string& m) { return m.find(" playing") != std::string::npos; }),
              music.end())
        << "music plays on: " << testing::PrintToString(music);
    EXPECT_EQ(run.StartedSince(menuTick + 1), std::vector<std::string>());
    EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());

    // The menu works as before: Play leads on again (through the name
    // entry while there is no profile).
    ASSERT_TRUE(run.TapShown("play"));
    EXPECT_TRUE(run.AwaitTop(settings->GetNumUsers() > 0 ? "metamap_window" : "entername"));
    if (HasFatalFailure()) return;
  }
}

// The level's floor sprites that show `picture`.
int PauseRouteSpritesShowing(const TGameLevel& level, const char* picture) {
  const std::shared_ptr<TTexture> texture = TTexture::Get(str(picture));
  if (!texture) return -1;
  return static_cast<int>(std::count_if(level.mObjects.begin(), level.mObjects.end(),
                                        [&](const std::shared_ptr<TSprite>& s) { return s && s->mTexture == texture; }));
}

// Play on the menu opens level 1.1 with no planning of its own: it shows
// the skipped planning's cake and flowers, not those the player picked for
// the wedding left for the menu.
TEST_F(PauseMenuRoutes, PlayOnTheMenuShowsNoPicksOfTheWeddingPlayedBefore) {
  PauseRouteRun run(mOut + "/picks");
  ASSERT_TRUE(run.StartAndWatchSounds());
  // Level 1.2 planned with chicken, the chocolate cake and tulips.
  ASSERT_TRUE(PauseRouteThroughTheMap(run) && run.EndLevel("instantwin") && run.TapShown("continue") &&
              PauseRouteFromInvitation(run, false, {"buttonImage01", "buttonImage12", "buttonImage22"}));
  TSettings* settings = TSettings::GetInstance();
  EXPECT_EQ(settings->GetCurrentLevel(), 1);
  const char* kPlannedCake = "ui/wedding_planning/cake_chocotower";
  const char* kPlannedFlowers = "ui/wedding_planning/flowers_tulips";
  const char* kSkippedCake = "ui/wedding_planning/cake_whitetower";
  const char* kSkippedFlowers = "ui/wedding_planning/flowers_lillies";
  ASSERT_TRUE(run.WaitFor([&] { return run.Level() && run.Level()->mCakeTable; }, 100));
  EXPECT_EQ(run.Level()->mCakeTable->mCake->mTexture, TTexture::Get(str(kPlannedCake)));
  EXPECT_EQ(PauseRouteSpritesShowing(*run.Level(), kPlannedFlowers), 3);

  ASSERT_TRUE(run.TapShown("pause"));
  ASSERT_TRUE(run.AwaitTop("pausemenu"));
  ASSERT_TRUE(run.TapShown("mainmenu"));
  ASSERT_TRUE(run.AwaitTop("mainmenu", 50));
  ASSERT_TRUE(run.TapShown("playlevel") && run.AwaitPlay());
  EXPECT_EQ(settings->GetCurrentVenue(), 1);
  EXPECT_EQ(settings->GetCurrentLevel(), 0);
  TGameLevel* level = run.Level();
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->mCakeTable, nullptr);
  EXPECT_EQ(level->mCakeTable->mCake->mTexture, TTexture::Get(str(kSkippedCake)));
  EXPECT_EQ(PauseRouteSpritesShowing(*level, kPlannedFlowers), 0);
  EXPECT_EQ(PauseRouteSpritesShowing(*level, kSkippedFlowers), 3);
  EXPECT_EQ(run.ScriptFaults(), std::vector<std::string>());
}

}  // namespace
