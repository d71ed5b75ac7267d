// The venue map on the sample content through the level harness, on the
// manual clock: the strip's flicks, drags, taps, snaps and braking on both
// device profiles; the first-visit reveal; the stored progress; the comic
// table; the notice of an application too old; the globals' lifetime and
// the ranges of the level and venue globals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/event.h"
#include "core/eventmanager.h"
#include "core/window/modal_window.h"
#include "core/window/text_window.h"
#include "game/frontend/metamap_fixture.h"

namespace {

using namespace CV52;
using frontendtest::MapHarness;
using frontendtest::MapHarnessTablet;

template <class T>
class MetaMapStrip : public T {};
using MetaMapProfiles = ::testing::Types<MapHarness, MapHarnessTablet>;
TYPED_TEST_SUITE(MetaMapStrip, MetaMapProfiles);

TYPED_TEST(MetaMapStrip, AFlickStopsAtEitherEndWithTheEndVenueSelected) {
  TMetaMap* map = this->OpenMap(10, 2);
  ASSERT_NE(map, nullptr);
  ASSERT_GT(map->mScrollWidth, 0.0f);
  const int x = this->AnchorX(map), y = this->CakeY(map);
  EXPECT_FLOAT_EQ(map->mScroll, map->mAnchorX - map->mVenues[1].mInitX);
  this->Drag(x, y, x + 240, y, 4);
  ASSERT_TRUE(this->Settle(map));
  EXPECT_FLOAT_EQ(map->mScroll, 0.0f);
  EXPECT_EQ(this->Selected(map), 1);
  EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), 1);

  map->mScroll = map->mAnchorX - map->mVenues[13].mInitX;
  map->SelectCakeVenue(&map->mVenues[13]);
  this->Drag(x, y, x - 240, y, 4);
  ASSERT_TRUE(this->Settle(map));
  EXPECT_FLOAT_EQ(map->mScroll, -map->mScrollWidth);
  EXPECT_EQ(this->Selected(map), 15);
}

// A tap (up to 10 pixels of drag) on the selected, open venue opens the
// level choice; a tap on another cake, or on the selected one once it is
// not open, does nothing; a longer drag deselects and the release snaps.
TYPED_TEST(MetaMapStrip, OnlyATapOnTheSelectedOpenVenueOpensTheLevelChoice) {
  TMetaMap* map = this->OpenMap(10, 3);
  ASSERT_NE(map, nullptr);
  const int x = this->AnchorX(map), y = this->CakeY(map);
  const int space = static_cast<int>(map->mVenues[1].mInitX - map->mVenues[0].mInitX);
  const std::string open = "DoModal('scripts/levelselection.lua')";
  // Counts the openings and closes the level choice again.
  const auto opened = [this, &open] {
    size_t n = 0;
    for (const auto& t : this->mLuaTexts) n += t.text.find(open) != std::string::npos;
    this->Ticks(2);
    this->RunLua("PopModal('LevelSelectionDialog')");
    this->Ticks(2);
    return n;
  };
  this->Tap(x + space, y);
  EXPECT_EQ(opened(), 0u) << "another cake on screen";
  this->Drag(x, y, x + 10, y, 2);
  EXPECT_EQ(opened(), 1u) << "10 pixels are a tap";
  EXPECT_EQ(this->Selected(map), 3);
  this->Drag(x, y, x + 9, y + 40, 2);
  EXPECT_EQ(opened(), 2u) << "only the horizontal distance counts";

  // Steps of 5 pixels: no velocity, so the release snaps.
  this->Touch(TEvent::TTouchInfo::kBegan, x, y);
  this->Tick();
  for (int step = 1; step <= 6; ++step) {
    this->Touch(TEvent::TTouchInfo::kMoved, x - 5 * step, y);
    this->Tick();
  }
  EXPECT_EQ(this->Selected(map), 0) << "a drag past 10 pixels deselects";
  this->Touch(TEvent::TTouchInfo::kEnded, x - 30, y);
  this->Tick();
  EXPECT_EQ(opened(), 2u);
  ASSERT_TRUE(this->Settle(map));
  EXPECT_EQ(this->Selected(map), 3) << "the release snapped back to the nearest cake";
  EXPECT_FLOAT_EQ(map->mScroll, map->mAnchorX - map->mVenues[2].mInitX);

  map->mVenues[2].SetState(2);
  this->Tap(x, y);
  EXPECT_EQ(opened(), 2u) << "a venue not open";
}

// A slow drag (no velocity) of more than half a slot's space snaps to the
// next cake; a flick brakes to 700 units per second, then moves on to the
// next venue in its direction at the base speed.
TYPED_TEST(MetaMapStrip, ReleasesSnapAndFlicksBrakeThenMoveToTheNextVenue) {
  TMetaMap* map = this->OpenMap(10, 5);
  ASSERT_NE(map, nullptr);
  const int x = this->AnchorX(map), y = this->CakeY(map);
  const float space = map->mVenues[1].mInitX - map->mVenues[0].mInitX;
  const int slow = static_cast<int>(space * 0.7f);
  // Steps of at most 8 pixels a tick give no velocity.
  this->Drag(x, y, x - slow, y, slow / 8 + 1);
  EXPECT_EQ(map->mVelocity, 0.0f);
  EXPECT_EQ(map->mAutoState, 2) << "the nearest cake lies right of the anchor";
  ASSERT_TRUE(this->Settle(map));
  EXPECT_EQ(this->Selected(map), 6);
  EXPECT_FLOAT_EQ(map->mScroll, map->mAnchorX - map->mVenues[5].mInitX);

  std::vector<float> velocities;
  std::vector<int> states;
  this->mTickHooks.push_back([&](int) {
    velocities.push_back(map->mVelocity);
    states.push_back(map->mAutoState);
  });
  this->Drag(x, y, x - 90, y, 3);
  const size_t released = velocities.size();
  ASSERT_LT(velocities.back(), -700.0f * this->Speed()) << "a flick";
  ASSERT_TRUE(this->Settle(map));
  size_t snap = 0;
  for (size_t i = released; i < states.size() && !snap; ++i)
    if (states[i] == 2) snap = i;
  ASSERT_GT(snap, released);
  // Until the snap the strip braked: every velocity on the way is beyond
  // 700 units a second and shrinking.
  for (size_t i = released; i + 1 < snap; ++i) {
    EXPECT_LT(velocities[i], -700.0f * this->Speed()) << i;
    EXPECT_GT(velocities[i + 1], velocities[i]) << i;
  }
  EXPECT_EQ(velocities[snap], 0.0f);
  EXPECT_EQ(this->Selected(map), 8) << "the flick's glide passed venue 7's anchor point, so it went on to 8";
  EXPECT_FLOAT_EQ(map->mScroll, map->mAnchorX - map->mVenues[7].mInitX);
}

using MetaMapTest = MapHarness;

TEST_F(MetaMapTest, TheRevealFadesInTheHiddenVenuesOneByOneThenReturns) {
  std::vector<float> scrolls;
  std::vector<int> states;
  std::vector<float> alpha15;
  TMetaMap* map = nullptr;
  mTickHooks.push_back([&](int) {
    if (!map) return;
    scrolls.push_back(map->mScroll);
    states.push_back(map->mAutoState);
    alpha15.push_back(map->mVenues[14].GetAlpha());
  });
  map = OpenMap(4, 2);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->mRevealing);
  for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(map->mVenues[i].GetAlpha(), i >= 9 ? 0.0f : 1.0f) << i;
  const float start = map->mScroll;
  const float step = 700.0f * Speed() * 0.02f;
  ASSERT_TRUE(TickUntil([&] { return map->mAutoState == 2; }, 100));
  const size_t outward = states.size();
  // 0.5 s of waiting: 25 ticks (the first animation step only takes the
  // time).
  EXPECT_NEAR(static_cast<double>(outward), 26.0, 2.0);
  EXPECT_FLOAT_EQ(map->mSpeedFactor, 0.6f);
  Tick();
  EXPECT_NEAR(scrolls.back() - scrolls[scrolls.size() - 2], -0.6f * step, 0.01f);
  ASSERT_TRUE(TickUntil([&] { return map->mAutoState == 3; }, 2000));
  EXPECT_FLOAT_EQ(map->mScroll, -map->mScrollWidth);
  // Every venue came into view and faded in: the counter is 10, each reveal
  // played the fireworks once.
  ASSERT_TRUE(TickUntil([&] { return map->mVenues[14].GetAlpha() >= 1.0f; }, 200));
  size_t waitStart = outward;
  while (waitStart < states.size() && states[waitStart] != 3) ++waitStart;
  EXPECT_EQ(TSettings::GetInstance()->GetNumIAPVenuesReleased(), 10);
  size_t fireworks = 0;
  for (const auto& s : mSounds) fireworks += s.name.find("fireworks") != std::string::npos;
  EXPECT_EQ(fireworks, 6u);
  // The fade: 0.9 a second.
  size_t first = 0;
  while (first < alpha15.size() && alpha15[first] == 0.0f) ++first;
  ASSERT_LT(first, alpha15.size());
  EXPECT_NEAR(alpha15[first], 0.9f * 0.02f, 1e-4f);
  EXPECT_GE(map->mVenues[14].mEffectId, 0);
  ASSERT_TRUE(TickUntil([&] { return map->mAutoState == 1; }, 400));
  EXPECT_NEAR(static_cast<double>(states.size() - waitStart), 150.0, 3.0) << "3 s of waiting";
  EXPECT_FLOAT_EQ(map->mSpeedFactor, 1.08f);
  Tick();
  EXPECT_NEAR(scrolls.back() - scrolls[scrolls.size() - 2], 1.08f * step, 0.01f);
  ASSERT_TRUE(Settle(map, 2000));
  EXPECT_FALSE(map->mRevealing);
  EXPECT_FLOAT_EQ(map->mScroll, start) << "back to the venue selected at layout";
  EXPECT_EQ(Selected(map), 2);
}

TEST_F(MetaMapTest, ATapDuringTheRevealShowsEveryVenueForGood) {
  TMetaMap* map = OpenMap(4, 2);
  ASSERT_NE(map, nullptr);
  Ticks(40);
  ASSERT_TRUE(map->mRevealing);
  Tap(AnchorX(map), CakeY(map));
  EXPECT_FALSE(map->mRevealing);
  EXPECT_EQ(map->mAutoState, 0);
  for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(map->mVenues[i].GetAlpha(), 1.0f) << i;
  EXPECT_EQ(TSettings::GetInstance()->GetNumIAPVenuesReleased(), 10);
  EXPECT_FALSE(RanText("DoModal('scripts/levelselection.lua')")) << "the tap only ended the reveal";
}

// The counter picks the slots that start hidden: it is clamped first, so a
// negative one cannot reach before the slots and a large one means all.
TEST_F(MetaMapTest, TheRevealCounterIsClampedAndTenOrCheatsMeanNoReveal) {
  const struct {
    int released;
    bool cheats;
    bool reveals;
    int firstHidden;
  } cases[] = {{-20, false, true, 5}, {0, false, true, 5}, {4, false, true, 9}, {9, false, true, 14},
               {10, false, false, 15}, {99, false, false, 15}, {0, true, false, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.released);
    TConfig::Set(str(TSettings::kCheatsEnabled), str(c.cheats ? "1" : "0"));
    TMetaMap* map = OpenMap(c.released, 1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mRevealing, c.reveals);
    for (int i = 0; i < 15; ++i) EXPECT_FLOAT_EQ(map->mVenues[i].GetAlpha(), i >= c.firstHidden ? 0.0f : 1.0f) << i;
    if (c.cheats) {
      EXPECT_EQ(TSettings::GetInstance()->GetNumIAPVenuesReleased(), 10);
    }
    RunLua("PopModal('metamap_window')");
    ASSERT_TRUE(TickUntil([] { return TMetaMap::GetInstance() == nullptr; }, 20));
  }
  TConfig::Set(str(TSettings::kCheatsEnabled), str("0"));
}

TEST_F(MetaMapTest, OldProgressIsConvertedAndEveryVenueIsOpenedAtLayout) {
  TSettings* settings = TSettings::GetInstance();
  TPrefsBase* prefs = settings->GetPreferences();
  const int user = settings->GetCurrentUser();
  prefs->SetInt(str("lastVenue"), 3, user, true);
  prefs->SetInt(str("lastLevel"), 4, user, true);
  // Venue 2 was opened by another profile already.
  settings->SetVenueLocked(2, false);
  TMetaMap* map = OpenMap(10, 3);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(settings->GetConvertedUserLevelProgressFromPreviousVersion());
  EXPECT_EQ(settings->GetLastLevelReachedForVenue(1), 9);
  EXPECT_EQ(settings->GetLastLevelReachedForVenue(2), 9);
  EXPECT_EQ(settings->GetLastLevelReachedForVenue(3), 4);
  EXPECT_EQ(settings->GetLastLevelReachedForVenue(4), 0) << "opened at layout by the first profile to see it";
  EXPECT_EQ(settings->GetVenueEnabled(2), -1) << "a known venue is only lit";
  // The locks: written 1 for venues 2 to 15 not known, then opened.
  for (int v = 2; v <= 15; ++v) {
    const std::string key = "venue_" + std::to_string(v) + "_locked";
    size_t ones = 0;
    for (const auto& w : mPrefWrites) ones += w.key == key && w.value == "1";
    EXPECT_EQ(ones, v <= 3 ? 0u : 1u) << key << ": the conversion opened venues 1 to 3 first";
    EXPECT_EQ(settings->GetVenueLocked(v), 0) << key;
  }
  for (const TCakeVenue& slot : map->mVenues) EXPECT_EQ(slot.mState, 1);
  ASSERT_NE(LastWrite("FirstTimeMetamap"), nullptr);
  EXPECT_EQ(LastWrite("FirstTimeMetamap")->value, "1");
  ASSERT_NE(LastWrite("totalScore"), nullptr);
  EXPECT_EQ(LastWrite("totalScore")->value, "0");
}

TEST_F(MetaMapTest, AHugeLastVenueIsClampedByTheConversion) {
  TSettings* settings = TSettings::GetInstance();
  settings->GetPreferences()->SetInt(str("lastVenue"), 100000, settings->GetCurrentUser(), true);
  TMetaMap* map = OpenMap(10, 1);
  ASSERT_NE(map, nullptr);
  size_t writes = 0;
  for (const auto& w : mPrefWrites) writes += w.key.rfind("venue_", 0) == 0;
  EXPECT_LT(writes, 200u);
  EXPECT_EQ(settings->GetLastLevelReachedForVenue(14), 9);
}

TEST_F(MetaMapTest, UnlockVenueAndTheProgressTexts) {
  TSettings* settings = TSettings::GetInstance();
  TMetaMap* map = OpenMap(10, 4);
  ASSERT_NE(map, nullptr);
  auto* levels = TWindow::GetCast<TText>(FindWindow("txtLevelsCompleted"));
  auto* venues = TWindow::GetCast<TText>(FindWindow("txtVenuesCompleted"));
  ASSERT_NE(levels, nullptr);
  ASSERT_NE(venues, nullptr);
  EXPECT_EQ(std::string(venues->GetText().get_utf8()), "15/15");
  EXPECT_EQ(std::string(levels->GetText().get_utf8()), "0/10");
  const int user = settings->GetCurrentUser();
  settings->GetPreferences()->SetInt(str("Expert4.1"), 1, user, true);
  settings->GetPreferences()->SetInt(str("Expert4.10"), 2, user, true);
  settings->GetPreferences()->SetInt(str("Expert5.2"), 1, user, true);
  // A fresh venue: locked again by hand, it is opened and written.
  settings->SetVenueLocked(9, true);
  map->mVenues[8].SetState(2);
  map->UnlockVenue(9);
  EXPECT_EQ(settings->GetVenueLocked(9), 0);
  EXPECT_EQ(map->mVenues[8].mState, 1);
  EXPECT_EQ(std::string(levels->GetText().get_utf8()), "2/10") << "the current venue's expert goals";
  // A known venue is only lit: its stored level stays.
  settings->SetLastLevelReachedForVenue(9, 6);
  map->mVenues[8].SetState(2);
  map->UnlockVenue(9);
  EXPECT_EQ(map->mVenues[8].mState, 1);
  EXPECT_EQ(settings->GetLastLevelReachedForVenue(9), 6);
  map->UnlockVenue(16);
  map->UnlockVenue(0);
  settings->SetVenueLocked(12, true);
  map->UpdateLevelStats();
  EXPECT_EQ(std::string(venues->GetText().get_utf8()), "14/15");
}

// Level 1 of venues 6 to 15 goes to the venue's comic; everything else to
// the invitation. The level choice is on top when a level is chosen.
TEST_F(MetaMapTest, TheComicTableDecidesWhereAChosenLevelGoes) {
  const struct {
    int venue, level;
    const char* text;
  } cases[] = {
      {10, 1, "PopModal('LevelSelectionDialog'); DoModal('scripts/comicflow8.lua');"},
      {11, 1, "PopModal('LevelSelectionDialog'); DoModal('scripts/comicflow11.lua');"},
      {6, 1, "PopModal('LevelSelectionDialog'); DoModal('scripts/comicflow4.lua');"},
      {15, 1, "PopModal('LevelSelectionDialog'); DoModal('scripts/comicflow15.lua');"},
      {10, 2, "SwapToModal('scripts/invitation.lua')"},
      {3, 1, "SwapToModal('scripts/invitation.lua')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The invitation takes the map's place: the next case opens a new map.
    TMetaMap* map = TMetaMap::GetInstance() ? TMetaMap::GetInstance() : OpenMap(10, 1);
    ASSERT_NE(map, nullptr);
    map->SetSelectedVenue(c.venue);
    auto* dialog = new TModalWindow();
    dialog->SetName(str("LevelSelectionDialog"));
    mWm->PushModal(dialog);
    mLuaTexts.clear();
    map->OnLevelSelected(c.level);
    EXPECT_NE(TopModalName(), "LevelSelectionDialog") << "the level choice was popped";
    ASSERT_FALSE(mLuaTexts.empty());
    EXPECT_EQ(mLuaTexts[0].text, c.text);
    // The invitation, built at once, runs its level's script; a comic is
    // only queued.
    if (std::string(c.text).find("invitation") == std::string::npos) { EXPECT_EQ(mLuaTexts.size(), 1u); }
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentLevel(), c.level - 1);
    EXPECT_EQ(TSettings::GetInstance()->GetCurrentVenue(), c.venue);
    Ticks(2);
  }
}

TEST_F(MetaMapTest, TheNoticeOfAnAppTooOldIsQueuedOncePerProcess) {
  // The game's start makes the bus.
  TEventManager::Create();
  TMetaMap* map = OpenMap(10, 1);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(TEventManager::GetInstance(), nullptr);
  TEvent tooOld(static_cast<TEvent::EEventType>(TMetaMap::kAppTooOldEvent));
  TEvent other(static_cast<TEvent::EEventType>(1000020));
  TEventManager::GetInstance()->HandleEvent(other);
  EXPECT_FALSE(TMetaMap::DidWarnUserAppTooOld());
  for (int i = 0; i < 3; ++i) TEventManager::GetInstance()->HandleEvent(tooOld);
  size_t queued = 0;
  for (const auto& t : mLuaTexts) queued += t.text.find("DoModal('scripts/apptooold.lua')") != std::string::npos;
  EXPECT_EQ(queued, 1u);
  EXPECT_EQ(Eval("#gCommandQueue"), "1") << "one command waits for the flow";
  ASSERT_TRUE(RunLua("gCommandQueue = {}"));
  // A second map in the same process does not warn again.
  RunLua("PopModal('metamap_window')");
  ASSERT_TRUE(TickUntil([] { return TMetaMap::GetInstance() == nullptr; }, 20));
  ASSERT_NE(OpenMap(10, 1), nullptr);
  TEventManager::GetInstance()->HandleEvent(tooOld);
  queued = 0;
  for (const auto& t : mLuaTexts) queued += t.text.find("DoModal('scripts/apptooold.lua')") != std::string::npos;
  EXPECT_EQ(queued, 1u);
}

constexpr const char* kMetaMapGlobalNames[] = {"SetSelectedVenue", "SetSelectedLevel", "EnableAllLevels",
                                               "ClearMetaMap",     "InitLayout",       "ScrollToFeaturedVenue",
                                               "GetFeaturedVenue"};

// A map made while another lives takes the globals; the older one's going
// leaves them with the newer; once the last map is gone none is callable.
TEST_F(MetaMapTest, TheGlobalsLiveAsLongAsTheirMap) {
  TMetaMap* first = OpenMap(10, 1);
  ASSERT_NE(first, nullptr);
  for (const char* name : kMetaMapGlobalNames) EXPECT_EQ(Eval(std::string("type(") + name + ")"), "function") << name;
  EXPECT_EQ(Eval("GetFeaturedVenue()"), "-1");
  auto second = std::make_unique<TMetaMap>();
  EXPECT_EQ(TMetaMap::GetInstance(), second.get());
  RunLua("PopModal('metamap_window')");
  Ticks(3);
  EXPECT_EQ(TMetaMap::GetInstance(), second.get());
  for (const char* name : kMetaMapGlobalNames) EXPECT_EQ(Eval(std::string("type(") + name + ")"), "function") << name;
  ASSERT_TRUE(RunLua("EnableAllLevels()"));
  EXPECT_TRUE(second->mEnableAllLevels) << "bound to the newer map";
  second.reset();
  EXPECT_EQ(TMetaMap::GetInstance(), nullptr);
  for (const char* name : kMetaMapGlobalNames) EXPECT_EQ(Eval(std::string("type(") + name + ")"), "nil") << name;
}

TEST_F(MetaMapTest, TheLevelAndVenueGlobalsTakeOnlyTheirRanges) {
  TMetaMap* map = OpenMap(10, 4);
  ASSERT_NE(map, nullptr);
  TSettings* settings = TSettings::GetInstance();
  ASSERT_TRUE(RunLua("SetSelectedLevel(3)"));
  EXPECT_EQ(settings->GetCurrentLevel(), 2);
  const char* refused[] = {"SetSelectedLevel(0)", "SetSelectedLevel(11)", "SetSelectedLevel(-5)",
                           "SetSelectedVenue(16)", "SetSelectedVenue(0)"};
  for (const char* call : refused) {
    const size_t lines = LoggedCount("ignored");
    ASSERT_TRUE(RunLua(call)) << call;
    EXPECT_EQ(settings->GetCurrentLevel(), 2) << call;
    EXPECT_EQ(settings->GetCurrentVenue(), 4) << call;
    EXPECT_EQ(LoggedCount("ignored"), lines + 1) << call;
  }
  ASSERT_TRUE(RunLua("SetSelectedVenue(12)"));
  EXPECT_EQ(settings->GetCurrentVenue(), 12);
  EXPECT_FLOAT_EQ(map->mScroll, map->mAnchorX - map->mVenues[3].mInitX) << "the strip does not move";
}

}  // namespace
