// The head table and its couple: happiness in steps, moods, kisses and
// comments, the guest-table layout with the couple's requests, and the
// couple's dance.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lualib.h>

#include <algorithm>
#include <set>
#include <string>

#include "base/debug.h"
#include "core/lua/lua_table.h"
#include "core/platform.h"
#include "core/stringtable.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/scoretable.h"
#include "gameplay/unit.h"
#include "gameplay/weddingchair.h"
#include "gameplay/weddingtext.h"
#include "support/image_encoders.h"
#include "weddingguest_fixture.h"

namespace {

using namespace CV52;

using gameplaytest::StringRow;

// Builds a head table with its bride and groom on the level of GuestTest and moves time forward by
// hand in ticks. Most tests write mHappiness directly and call UpdateCouple, which turns the share
// of happiness into a mood and the mood into animations, sounds, effects, bubble comments and, in
// the guest-table layout, requests. MakeHead gives the couple's own layout and MakeGuestHead the
// one with chairs for guests. Both replace the one table the fixture holds, so a test works with
// the latest one only.
class HeadTableTest : public guesttest::GuestTest {
 protected:
  // The tests count effects and plays without looking at what they contain, so the three effects
  // share one script and the three sounds one sample. The level's general files come from the
  // base.
  void WriteFiles() override {
    guesttest::GuestTest::WriteFiles();
    Put("ui/thoughtballoon.png", jxtestimg::SolidPng(120, 80, 0xFFFFFFFF));
    Put("tables/head.png", jxtestimg::SolidPng(240, 100, 0x0000FFFF));
    Put("tables/head_chair.png", jxtestimg::SolidPng(120, 40, 0x00FF00FF));
    const char* effect = "sfx_list = { { type = \"sprite\", position = { x = 0, y = 0 } } }\n";
    for (const char* name : {"fx/fx_steam.lua", "fx/fx_bridezilla.lua", "fx/fx_kiss.lua"}) Put(name, effect);
    std::ifstream in(guesttest::SampleSoundDir() / "main_click.caf", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* name : {"bridezilla", "bride_groom_sad", "kissing"})
      Put(std::string("audio/sfx/") + name + ".caf", bytes);
  }

  void SetUp() override {
    guesttest::GuestTest::SetUp();
    if (HasFatalFailure()) return;
    std::string rows;
    // Texts name their own key, so a test can read from the bubble which comment was picked:
    // comment 5 shows "C5", and the mood texts show their id with an exclamation mark, such as
    // "bgMad07!".
    for (int i = 0; i < TScoreTable::kCommentCount; ++i) rows += StringRow("couple" + std::to_string(i), "C" + std::to_string(i));
    // The ids carry two digits and start at 01, in the form the head table asks for with "%.2d".
    // The counts are the ranges it draws from, so a draw outside them finds no row here.
    for (const auto& [prefix, count] : {std::pair<std::string, int>{"bgHappy", 30}, {"bgNeutral", 20}, {"bgMad", 20}})
      for (int i = 1; i <= count; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "%s%02d", prefix.c_str(), i);
        rows += StringRow(id, std::string(id) + "!");
      }
    const std::string xml = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>" + rows + "</Table></Worksheet></Workbook>";
    TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
    ASSERT_NE(strings, nullptr);
    strings->MergeRows(xml.data(), xml.size());
    ASSERT_NE(mLevel->mRootSprite, nullptr);
  }
  void TearDown() override {
    // The head table goes first, while the level is still whole, because on leaving it takes its
    // couple out of the level's sprite lists. The Lua state is closed only after the tables that
    // refer to it, and the base removes the level last.
    mHead.reset();
    mTables.clear();  // before their state goes
    if (mLua) lua_close(mLua);
    guesttest::GuestTest::TearDown();
  }

  // A head table of the couple's own layout, fully happy at `happiness`.
  TScoreTable& MakeHead(int happiness = 400) {
    // Assigning here lets go of the table from an earlier call, so a reference returned before
    // must not be used again.
    mHead = TScoreTable::Create(0);
    // The level and the table id are set before anything is loaded, and the happiness comes last,
    // once both characters are in place.
    mHead->mLevel = mLevel;
    mHead->mTableId = 3;
    mHead->LoadTable(str("tables/head"));
    mHead->SetBride(3);
    mHead->SetGroom(12);
    mHead->SetMaxHappiness(happiness);
    return *mHead;
  }
  // The same table in the guest-table layout with the couple seated.
  TScoreTable& MakeGuestHead() {
    TScoreTable& head = MakeHead();
    // The chairs have to exist before the couple can be seated on them, so the layout is loaded
    // first.
    head.LoadAsGuestTable(str("tables/head"), 0, 300, 200, str("tables/chair"));
    head.SettingCoupleAsGuests();
    return head;
  }
  // Ticks the couple for `ms` in steps of kTick.
  void Run(TScoreTable& head, int ms) {
    // Time passes in whole ticks, so a length that is no multiple of kTick is rounded up to the
    // next one.
    for (int t = 0; t < ms; t += kTick) head.UpdateCouple(kTick);
  }
  // The text must return a table, which is then on top of the stack for TLuaTable to take. The
  // state is made on first use and shared by later calls. The returned pointer stays valid until
  // TearDown, because the vector owns the tables through unique pointers and may grow without
  // moving them.
  TLuaTable* Lua(const char* text) {
    if (!mLua) mLua = luaL_newstate();
    EXPECT_EQ(luaL_dostring(mLua, text), 0);
    mTables.emplace_back(std::make_unique<TLuaTable>(mLua));
    return mTables.back().get();
  }
  str Bubble() const { return mHead->mBubble->GetHint(); }
  // Comments are drawn at random, so a test can only ask whether a text is one of its range. This
  // tries the numbers from 1 to count, both included.
  static bool IsText(const str& text, const std::string& prefix, int count) {
    for (int i = 1; i <= count; ++i) {
      char id[32];
      std::snprintf(id, sizeof id, "%s%02d!", prefix.c_str(), i);
      if (text == str(id)) return true;
    }
    return false;
  }

  std::shared_ptr<TScoreTable> mHead;
  lua_State* mLua = nullptr;
  std::vector<std::unique_ptr<TLuaTable>> mTables;
};

TEST_F(HeadTableTest, HappinessRisesInStepsOfTwentyFiveEveryThreeQuartersOfASecond) {
  TScoreTable& head = MakeHead(400);
  // The boost of 100 fits the gap of 200, so it is paid out as 225, 250, 275 and 300. The loop
  // runs for 5 s, well past the 3 s this takes, which shows that nothing more is added afterwards.
  head.mHappiness = 200;
  head.BoostHappiness(100);
  std::vector<std::pair<int, float>> changes;  // (time, happiness)
  float last = head.mHappiness;
  for (int t = kTick; t <= 5000; t += kTick) {
    head.UpdateHappiness(kTick);
    // The new value is stored in `last` inside the same call, so each step is recorded once, at
    // the tick where it happens.
    if (head.mHappiness != last) changes.emplace_back(t, last = head.mHappiness);
  }
  ASSERT_EQ(changes.size(), 4u);
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_FLOAT_EQ(changes[i].second, 225.0f + 25.0f * static_cast<float>(i));
    // One step per 0.75 s, the first after the first 0.75 s.
    EXPECT_NEAR(changes[i].first, 750 * static_cast<int>(i + 1), 2 * kTick);
  }
  EXPECT_FLOAT_EQ(head.mPendingHappiness, 0.0f);
}

TEST_F(HeadTableTest, PenaltiesLowerPendingHappinessAndTheScoreStopsAtZero) {
  TScoreTable& head = MakeHead(400);
  head.SetScore(30);
  // The score can only lose the 30 it has, but the couple are charged the full 50.
  head.AddScore(-50);
  EXPECT_EQ(head.GetScore(), 0);
  EXPECT_FLOAT_EQ(head.mPendingHappiness, -50.0f);
  head.AddScore(80);  // gains do not touch happiness
  EXPECT_EQ(head.GetScore(), 80);
  EXPECT_FLOAT_EQ(head.mPendingHappiness, -50.0f);
  // Unlimited, this would bring the pending happiness to -1050. It stops at minus the largest
  // happiness, here -400.
  head.AddScore(-1000);  // limited to the largest happiness
  EXPECT_FLOAT_EQ(head.mPendingHappiness, -400.0f);
  head.SetScore(-5);
  EXPECT_EQ(head.GetScore(), 0);
}

TEST_F(HeadTableTest, APositiveBoostIsDroppedWhilePendingFillsTheGap) {
  TScoreTable& head = MakeHead(400);
  head.mHappiness = 300;
  head.BoostHappiness(100);
  // The first boost already fills the gap between 300 and 400, so this one is dropped whole and
  // not kept for later.
  head.BoostHappiness(50);
  EXPECT_FLOAT_EQ(head.mPendingHappiness, 100.0f);
  head.BoostHappiness(-30);
  head.BoostHappiness(20);  // 70 pending leaves a gap of 30
  EXPECT_FLOAT_EQ(head.mPendingHappiness, 90.0f);
}

TEST_F(HeadTableTest, MoodFollowsTheShareOfHappiness) {
  // The borders lie at one third and two thirds. A maximum of 10000 lets whole numbers fall right
  // beside them: 6667 is just above two thirds and happy, 6666 just below and normal. Bridezilla
  // needs exactly 0, since 1 of 10000 is still only mad.
  const struct {
    int happiness, max, mood;
  } cases[] = {
      {10000, 10000, TScoreTable::kMoodHappy}, {6667, 10000, TScoreTable::kMoodHappy},
      {6666, 10000, TScoreTable::kMoodNormal}, {3334, 10000, TScoreTable::kMoodNormal},
      {3333, 10000, TScoreTable::kMoodMad},    {1, 10000, TScoreTable::kMoodMad},
      {0, 10000, TScoreTable::kMoodBridezilla},
      // No happiness to have: no division, bridezilla.
      {0, 0, TScoreTable::kMoodBridezilla},
  };
  for (const auto& c : cases) {
    TScoreTable& head = MakeHead(c.max);
    head.mHappiness = static_cast<float>(c.happiness);
    head.UpdateMoodLevel(0);
    EXPECT_EQ(head.mMood, c.mood) << c.happiness << " of " << c.max;
  }
}

TEST_F(HeadTableTest, BridezillaFreezesTheCoupleUntilFixed) {
  TScoreTable& head = MakeHead(400);
  head.mHappiness = 0;
  head.UpdateCouple(kTick);
  EXPECT_EQ(head.mMood, TScoreTable::kMoodBridezilla);
  EXPECT_TRUE(head.mBridePanic);
  EXPECT_EQ(head.mBride->GetCurState(), TScoreTable::kStateBridezilla);
  // The groom has no bridezilla animation of his own, so he shows his mad one.
  EXPECT_EQ(head.mGroom->GetCurState(), TScoreTable::kStateMad);
  EXPECT_EQ(SoundCount("bridezilla"), 1u);
  EXPECT_FALSE(head.mBubble->mVisible);

  const int elapsed = head.mElapsed;
  // This would fill half of the happiness in the ordinary moods. While the bride panics it is not
  // even kept as pending, so it cannot calm her.
  head.BoostHappiness(200);
  Run(head, 2000);
  EXPECT_EQ(head.mElapsed, elapsed) << "frozen";
  EXPECT_FLOAT_EQ(head.mPendingHappiness, 0.0f) << "boosts stop";

  head.FixBride();
  EXPECT_FALSE(head.mBridePanic);
  // Fixing fills the happiness to its maximum at once, without the usual steps of 25, and the mood
  // and animation follow in the same call.
  EXPECT_FLOAT_EQ(head.mHappiness, 400.0f);
  EXPECT_EQ(head.mMood, TScoreTable::kMoodHappy);
  EXPECT_EQ(head.mBride->GetCurState(), TScoreTable::kStateHappy);
}

TEST_F(HeadTableTest, SeparateUpsetsAddUpToAnArcadeLoss) {
  TScoreTable& head = mLevel->GetScoreTable();
  head.SetMaxHappiness(400);
  mLevel->mGameMode = TGameLevel::GM_PLAY;
  // The upset time adds up over separate panics: 3000 and 3000 make 6000, which is still allowed,
  // and one more millisecond loses the level.
  const struct {
    int upset;
    TGameLevel::GameMode after;
  } upsets[] = {{3000, TGameLevel::GM_PLAY}, {3000, TGameLevel::GM_PLAY}, {1, TGameLevel::GM_LOST}};
  for (const auto& u : upsets) {
    // Happiness has to be emptied again for each upset because FixBride fills it up.
    head.mHappiness = 0;
    head.UpdateCouple(kTick);
    ASSERT_TRUE(head.mBridePanic);
    mLevel->HandleArcadeModeUpdate(u.upset);
    head.FixBride();
    // If this time counted, the first round alone would reach 8000 and lose the level.
    mLevel->HandleArcadeModeUpdate(5000);  // a fixed bride counts nothing
    EXPECT_EQ(mLevel->GetGameMode(), u.after);
  }
}

TEST_F(HeadTableTest, AHappyCoupleKissesAndEveryThirdKissComments) {
  TScoreTable& head = MakeHead(400);
  head.UpdateCouple(kTick);
  ASSERT_EQ(head.mMood, TScoreTable::kMoodHappy);
  ASSERT_TRUE(IsText(Bubble(), "bgHappy", 30)) << Bubble().get_utf8();
  const size_t effects = mLevel->GetEffects().GetCount();

  int kisses = 0;
  // The pause between kisses is not fixed here, so the loop waits for three of them. The limit of
  // 40 s makes a couple that never kiss fail the test instead of hanging it.
  for (int t = 0; t < 40000 && kisses < 3; t += kTick) {
    const int before = head.mKissCount;
    head.UpdateCouple(kTick);
    // The timer holds the full 1000 only on the tick a kiss begins, so each kiss is counted once.
    if (head.mKissTimer == 1000) {
      ++kisses;
      EXPECT_EQ(head.mBride->GetCurState(), TScoreTable::kStateKiss);
      EXPECT_EQ(head.mGroom->GetCurState(), TScoreTable::kStateKiss);
      // The count goes 1, 2 and then back to 0 at the third kiss, which is the one that brings a
      // comment.
      EXPECT_EQ(head.mKissCount, kisses == 3 ? 0 : before + 1);
    }
  }
  ASSERT_EQ(kisses, 3);
  EXPECT_EQ(SoundCount("kissing"), 3u);
  EXPECT_EQ(mLevel->GetEffects().GetCount(), effects + 3);
  EXPECT_TRUE(head.mBubble->mVisible) << "the third kiss shows a comment";
  EXPECT_TRUE(IsText(Bubble(), "bgHappy", 30));
  // After a kiss the couple return to happy once its second has passed.
  Run(head, 1100);
  EXPECT_EQ(head.mBride->GetCurState(), TScoreTable::kStateHappy);
}

TEST_F(HeadTableTest, TheBubbleHidesAfterEightSecondsInOneMood) {
  TScoreTable& head = MakeHead(400);
  head.mHappiness = 200;  // normal
  head.UpdateCouple(kTick);
  ASSERT_EQ(head.mMood, TScoreTable::kMoodNormal);
  EXPECT_TRUE(head.mBubble->mVisible);
  EXPECT_TRUE(IsText(Bubble(), "bgHappy", 5)) << "from nothing toward normal: the mad-to-normal comment";
  // The tick above already showed the bubble. This wait ends just short of the eight seconds, and
  // the two ticks after it carry the time past them.
  Run(head, 7980);
  EXPECT_TRUE(head.mBubble->mVisible);
  Run(head, 2 * kTick);
  EXPECT_FALSE(head.mBubble->mVisible);
}

TEST_F(HeadTableTest, MoodChangesPlayTheirAnimationsSoundsAndComments) {
  TScoreTable& head = MakeHead(1000);
  // The first tick settles the mood at happy. Without it the step to 500 would start from no mood
  // at all and pick a different range of comments.
  head.UpdateCouple(kTick);
  head.mHappiness = 500;
  head.UpdateCouple(kTick);
  EXPECT_EQ(head.mBride->GetCurState(), TScoreTable::kStateNormal);
  EXPECT_TRUE(IsText(Bubble(), "bgNeutral", 20)) << "from happy to normal";
  const size_t effects = mLevel->GetEffects().GetCount();
  // 300 of 1000 is below a third, so the couple turn mad, but above the fifth under which the
  // bride shakes.
  head.mHappiness = 300;
  head.UpdateCouple(kTick);
  EXPECT_EQ(head.mMood, TScoreTable::kMoodMad);
  EXPECT_EQ(head.mGroom->GetCurState(), TScoreTable::kStateMad);
  EXPECT_TRUE(IsText(Bubble(), "bgMad", 20));
  EXPECT_EQ(SoundCount("bride_groom_sad"), 1u);
  EXPECT_EQ(mLevel->GetEffects().GetCount(), effects + 1) << "the steam";
  // The steam shows the first time only.
  head.mHappiness = 500;
  head.UpdateCouple(kTick);
  head.mHappiness = 300;
  head.UpdateCouple(kTick);
  EXPECT_EQ(mLevel->GetEffects().GetCount(), effects + 1);
  EXPECT_EQ(SoundCount("bride_groom_sad"), 2u);
}

TEST_F(HeadTableTest, AVeryMadBrideShakesWithinTwoUnits) {
  TScoreTable& head = MakeHead(1000);
  // A tenth of the maximum lies below the fifth at which the shaking starts.
  head.mHappiness = 100;
  head.UpdateCouple(kTick);
  std::set<std::pair<float, float>> spots;
  // Each tick picks a new spot around her resting place. The lower end of the range is included
  // and the upper is not, which is why the checks below differ.
  for (int i = 0; i < 200; ++i) {
    head.UpdateCouple(kTick);
    const TVec2 pos = head.mBride->mPos;
    EXPECT_GE(pos.x, head.mBrideX - TUnit(2));
    EXPECT_LT(pos.x, head.mBrideX + TUnit(2));
    EXPECT_GE(pos.y, head.mBrideY - TUnit(2));
    EXPECT_LT(pos.y, head.mBrideY + TUnit(2));
    spots.emplace(pos.x, pos.y);
  }
  EXPECT_GT(spots.size(), 1u) << "she moves";
  // At a fifth of happiness she is mad but still.
  head.mHappiness = 200;
  // Her position is set to 0 by hand. Any shake would write a spot near mBrideX over it, so
  // finding 0 afterwards shows that she was left alone.
  head.mBride->SetSpritePos(0, 0, -1);
  Run(head, 200);
  EXPECT_EQ(head.mBride->mPos.x, 0.0f);
}

TEST_F(HeadTableTest, CommentsComeFromTheirRanges) {
  TScoreTable& head = MakeHead();
  const struct {
    const char* format;
    const char* prefix;
    int count;
  } kinds[] = {{"bgHappy%.2d", "bgHappy", 30}, {"bgNeutral%.2d", "bgNeutral", 20}, {"bgMad%.2d", "bgMad", 20}};
  for (const auto& k : kinds) {
    std::set<std::string> seen;
    // Every draw must lie in the range, and all its texts must turn up. With 600 even draws from
    // 30 texts, the chance of missing one is about 4 in 100 million, so a failure points at the
    // range and not at luck.
    for (int i = 0; i < 600; ++i) {
      const str text = head.GetRandomString(k.format, k.count);
      ASSERT_TRUE(IsText(text, k.prefix, k.count)) << text.get_utf8();
      seen.insert(text.get_utf8());
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(k.count)) << k.format;
  }
  // The comments run from 0 to 22. A number past the end, such as 23 or 40, falls back to comment
  // 0.
  const struct {
    int comment;
    const char* shown;
  } panics[] = {{5, "C5"}, {22, "C22"}, {23, "C0"}, {40, "C0"}};
  for (const auto& p : panics) {
    head.mBubble->SetVisible(false);
    head.PanicCouple(p.comment);
    EXPECT_TRUE(head.mBubble->mVisible);
    EXPECT_EQ(Bubble(), str(p.shown)) << p.comment;
  }
}

TEST_F(HeadTableTest, CharacterFilesAreNumberedWithTwoDigitsUpToNine) {
  const struct {
    int n, k;
    const char* name;
    const char* path;
  } cases[] = {
      {3, 2, "bride", "characters/couples/bride03/bride03_2.xml"},
      {9, 4, "groom", "characters/couples/groom09/groom09_4.xml"},
      {12, 1, "bride", "characters/couples/bride12/bride12_1.xml"},
  };
  for (const auto& c : cases) {
    str out;
    TScoreTable::GetCharacterAssetPath(&out, c.n, c.k, str(c.name), str(".xml"));
    EXPECT_EQ(out, str(c.path));
  }
  TScoreTable& head = MakeHead();
  // The bride has one state more than the groom, the bridezilla one at index 4. The numbered files
  // start at 1 while the states start at 0, so state 0 of groom 12 is "groom12_1".
  ASSERT_EQ(head.mBride->mStates.size(), 5u);
  EXPECT_EQ(head.mBride->mStates[4], str("characters/couples/bridezilla/bridezilla"));
  EXPECT_EQ(head.mGroom->mStates.size(), 4u);
  EXPECT_EQ(head.mGroom->mStates[0], str("characters/couples/groom12/groom12_1"));
  EXPECT_EQ(head.mBride->mParent, &head);
  EXPECT_EQ(head.mBride->mPos.x, static_cast<float>(TUnit(40)));
  EXPECT_EQ(head.mObjectType, 1303);
  EXPECT_TRUE(head.IsOneOfCouples(head.mGroom.get()));
  EXPECT_FALSE(head.IsOneOfCouples(&MakeGuest(2)));
  EXPECT_FALSE(head.HasChairsForGuests());
  // A level object answers as the head table only when it is one.
  EXPECT_STREQ(mHead->GetTypeName(), "TScoreTable");
  const std::shared_ptr<TSprite> asSprite = mHead;
  EXPECT_EQ(asSprite->GetCast<TScoreTable>(), mHead);
  EXPECT_TRUE(asSprite->IsKindOf(TWeddingTable::ClassId()));
  EXPECT_EQ(std::shared_ptr<TSprite>(mTable)->GetCast<TScoreTable>(), nullptr);
}

TEST_F(HeadTableTest, TheGuestTableLayoutSeatsTheCoupleAsGuests) {
  TScoreTable& head = MakeGuestHead();
  EXPECT_TRUE(head.HasChairsForGuests());
  EXPECT_EQ(head.mNumSeats, 4);
  ASSERT_EQ(head.mChairs.size(), 4u);
  // Only the outer seats, 0 and 3, have their chairs on the table. The couple take seats 1 and 2
  // and share the single mCoupleChair.
  for (int seat = 0; seat < 4; ++seat)
    EXPECT_EQ(head.mChairs[static_cast<size_t>(seat)]->mParent == &head, seat == 0 || seat == 3) << seat;
  EXPECT_EQ(head.mCoupleChair->mParent, &head);
  const struct {
    TWeddingGuest* guest;
    int seat;
  } couple[] = {{head.mBride.get(), 1}, {head.mGroom.get(), 2}};
  for (const auto& c : couple) {
    EXPECT_EQ(c.guest->GetSeatIndex(), c.seat);
    EXPECT_EQ(c.guest->GetCurrentTable(), &head);
    // Seated as guests, the couple hang on the level's root sprite and not on the table. They must
    // be in the depth list exactly once.
    EXPECT_EQ(c.guest->mParent, mLevel->mRootSprite.get());
    EXPECT_EQ(std::count(mLevel->mDepthSprites.begin(), mLevel->mDepthSprites.end(), c.guest), 1);
    EXPECT_EQ(c.guest->mMatchType, 103) << "a wish for their own table";
    EXPECT_EQ(head.GetGuest(c.seat), c.guest);
  }
  EXPECT_EQ(head.GetGuest(0), nullptr);
  EXPECT_EQ(head.GetGuest(3), nullptr);
  EXPECT_EQ(head.mBride->mPos.x, static_cast<float>(300 + head.GetSpriteWidth() / 2 - TUnit(32)));
  // Leaving, the table takes the couple with it.
  TWeddingGuest* bride = head.mBride.get();
  mHead.reset();
  EXPECT_EQ(std::count(mLevel->mDepthSprites.begin(), mLevel->mDepthSprites.end(), bride), 0);
  for (const auto& child : mLevel->mRootSprite->mChildren) EXPECT_NE(child.get(), bride);
}

TEST_F(HeadTableTest, TheCoupleAsGuestsRequestWhileHappyAndNeverShowMoodEffects) {
  TScoreTable& head = MakeGuestHead();
  // With a drink chance of 100 any roll asks for a drink, so the roll below only decides who asks.
  head.LoadCoupleData(Lua("return { requestWine = 1, percentRequestDrink = 100, requestTolerance = 15000 }"));
  // With the wait used up, the next tick makes the roll.
  head.mNextRequestTimer = 0;
  ASSERT_TRUE(AdvanceToRoll(40));
  head.UpdateCouple(kTick);
  ASSERT_NE(head.mRequester, nullptr);
  EXPECT_EQ(head.mRequester.get(), head.mBride.get()) << "an even roll asks the bride";
  EXPECT_EQ(head.GetNeedOfCouple(), TWeddingGuest::kNeedDrink);
  EXPECT_EQ(head.mBride->GetCurrentAction(), TWeddingGuest::kActionWaiting);
  EXPECT_EQ(head.mBride->mPatience, 15000);
  EXPECT_TRUE(head.mBride->mPlate->mVisible);
  Run(head, 1000);
  EXPECT_LT(head.mBride->mPatience, 15000);
  EXPECT_NE(head.mRequester, nullptr);

  // Leaving happy cancels; neither bubble, steam nor bridezilla effect.
  const size_t effects = mLevel->GetEffects().GetCount();
  // Half of the maximum is the normal mood, and only a happy couple make requests. The open one is
  // dropped and the wait starts again from its full length.
  head.mHappiness = 200;
  head.UpdateCouple(kTick);
  EXPECT_EQ(head.mRequester, nullptr);
  EXPECT_EQ(head.GetNeedOfCouple(), TWeddingGuest::kNeedNone);
  EXPECT_EQ(head.mNextRequestTimer, TScoreTable::TIME_TO_NEXT_REQUEST());
  // 100 of 400 is mad and 0 is bridezilla. In the couple's own layout both would show effects, so
  // the unchanged effect count below covers the two moods.
  for (int happiness : {100, 0}) {
    head.mHappiness = static_cast<float>(happiness);
    head.UpdateCouple(kTick);
    EXPECT_FALSE(head.mBubble->mVisible);
  }
  EXPECT_EQ(head.mMood, TScoreTable::kMoodBridezilla);
  EXPECT_EQ(mLevel->GetEffects().GetCount(), effects);
}

TEST_F(HeadTableTest, ARequestFiresOnlyOnARollBelowItsChance) {
  // One roll serves both needs, drink first, and each chance is compared by itself. With 20 and
  // 50, a roll of 21 misses the drink and gives music, while 50 gives nothing; were the chances
  // added up to 70, it would still give music. A roll equal to the chance already misses.
  const struct {
    int drink, music, roll;
    int need;  // -3: none
  } cases[] = {
      {0, 0, 0, TWeddingGuest::kNeedNone},   {30, 0, 30, TWeddingGuest::kNeedNone},
      {30, 0, 29, TWeddingGuest::kNeedDrink}, {0, 50, 49, TWeddingGuest::kNeedMusic},
      {20, 50, 21, TWeddingGuest::kNeedMusic}, {20, 50, 50, TWeddingGuest::kNeedNone},
  };
  for (const auto& c : cases) {
    // A fresh table for each case, so that a request opened by the previous one cannot block or
    // pass this one.
    TScoreTable& head = MakeGuestHead();
    head.mDrinkChance = c.drink;
    head.mMusicChance = c.music;
    head.mNextRequestTimer = 0;
    ASSERT_TRUE(AdvanceToRoll(c.roll));
    head.UpdateCoupleRequests(kTick);
    EXPECT_EQ(head.GetNeedOfCouple(), c.need) << c.drink << "/" << c.music << " roll " << c.roll;
    if (c.need == TWeddingGuest::kNeedNone) {
      EXPECT_EQ(head.mNextRequestTimer, TScoreTable::TIME_TO_NEXT_REQUEST());
    } else {
      // The same roll also picks who asks, even for the bride and odd for the groom: 29, 49 and 21
      // all go to the groom.
      EXPECT_EQ(head.mRequester.get(), c.roll % 2 == 0 ? head.mBride.get() : head.mGroom.get());
    }
  }
}

TEST_F(HeadTableTest, CoupleDataAndTheRequestWaitCarryOverToLaterLevels) {
  EXPECT_EQ(TScoreTable::TIME_TO_NEXT_REQUEST(), 10000) << "a new run's wait";
  TScoreTable& first = MakeHead();
  // Without any data the tolerance takes its default of 15000.
  first.LoadCoupleData(nullptr);
  EXPECT_EQ(first.mRequestTolerance, 15000);
  first.LoadCoupleData(Lua("return { requestWine = 0, percentRequestDrink = 80, requestMusic = 1, "
                           "percentRequestMusic = 40, requestTolerance = 9000, timeToNextRequest = 3000 }"));
  // The percentage counts only while its switch is 1, so the 80 given above is ignored.
  EXPECT_EQ(first.mDrinkChance, 0) << "requestWine is off";
  EXPECT_EQ(first.mMusicChance, 40);
  EXPECT_EQ(first.mBride->mMaxPatience, 9000);
  EXPECT_EQ(first.mGroom->mPatience, 9000);
  EXPECT_EQ(TScoreTable::TIME_TO_NEXT_REQUEST(), 3000);

  // The wait belongs to the class and not to one table, so a new table starts with the 3000 set
  // through the earlier one. `first` is no longer valid from here on.
  TScoreTable& later = MakeHead();
  EXPECT_EQ(later.mNextRequestTimer, 3000);
  // A missing wait keeps the 3000 already there, whereas a missing tolerance returns to 15000
  // instead of the 9000 of the earlier table.
  later.LoadCoupleData(Lua("return { requestWine = 1, percentRequestDrink = 10 }"));
  EXPECT_EQ(TScoreTable::TIME_TO_NEXT_REQUEST(), 3000);
  EXPECT_EQ(later.mDrinkChance, 10);
  EXPECT_EQ(later.mRequestTolerance, 15000);
}

// The couple's numbers are the level file's: bounded as its others are,
// each value held or refused with one line naming the file and the key.
TEST_F(HeadTableTest, CoupleDataNumbersAreBoundedAsTheLevelFilesOthers) {
  TDbgCapture log;
  const TLevelFileReader reader(str("scripts/game7.3.lua"), 7);
  TScoreTable& head = MakeHead();
  // In Lua 1/0 is infinity and 0/0 is NaN. Numbers out of range are held to plus or minus
  // kMaxInteger, which -2147483648 exceeds as well. The music chance of 5 is a fair number and
  // brings no line.
  head.LoadCoupleData(Lua("return { requestWine = 1, percentRequestDrink = 1e30, requestMusic = 1/0, "
                          "percentRequestMusic = 5, requestTolerance = -2147483648, timeToNextRequest = 0/0 }"),
                      &reader);
  EXPECT_EQ(head.mDrinkChance, TLevelFileReader::kMaxInteger);
  EXPECT_EQ(head.mMusicChance, 0) << "requestMusic is no 1";
  EXPECT_EQ(head.mRequestTolerance, -TLevelFileReader::kMaxInteger);
  EXPECT_EQ(head.mBride->mPatience, -TLevelFileReader::kMaxInteger);
  EXPECT_EQ(TScoreTable::TIME_TO_NEXT_REQUEST(), 10000) << "NaN takes what there was";
  for (const char* line : {"scripts/game7.3.lua: gameObject.coupleData.percentRequestDrink is 1e+30",
                           "scripts/game7.3.lua: gameObject.coupleData.requestMusic is inf",
                           "scripts/game7.3.lua: gameObject.coupleData.requestTolerance is -2.14748e+09",
                           "scripts/game7.3.lua: gameObject.coupleData.timeToNextRequest is not a number"})
    EXPECT_EQ(log.Count(line), 1u) << line;
  // Four values are reported and nothing else names the file, so the ordinary values passed
  // without a word.
  EXPECT_EQ(log.Count("game7.3.lua"), 4u);
}

TEST_F(HeadTableTest, TheCoupleDanceOnTheFloor) {
  TScoreTable& head = MakeGuestHead();
  head.StartRequest(1, TWeddingGuest::kNeedMusic);
  ASSERT_EQ(head.GetNeedOfCouple(), TWeddingGuest::kNeedMusic);
  auto floor = TWeddingSprite::Create(0);
  // Opened by hand, so that the check below sees SendToDance close it.
  head.mBubble->SetVisible(true);
  head.SendToDance(floor);
  EXPECT_EQ(head.mRequester, nullptr);
  // The bride and groom move to the floor but are hidden there. One looping sprite, mDancers,
  // shows them both dancing.
  for (TWeddingGuest* guest : {head.mBride.get(), head.mGroom.get()}) {
    EXPECT_EQ(guest->mParent, floor.get());
    EXPECT_FALSE(guest->mVisible);
  }
  EXPECT_EQ(head.mDancers->mParent, floor.get());
  EXPECT_TRUE(head.mDancers->mLoop);
  EXPECT_EQ(head.mDancers->mStates[0], str("characters/couples/couple_dance/couple_dance"));
  EXPECT_EQ(head.mDancers->mPos.x, static_cast<float>(TUnit(700)));
  EXPECT_EQ(head.mDancers->mPos.y, static_cast<float>(TUnit(646)));
  EXPECT_FALSE(head.mBubble->mVisible);
  head.HideDancers();
  EXPECT_FALSE(head.mDancers->mVisible);
  // Only the couple's two needs start a request.
  head.StartRequest(2, TWeddingGuest::kNeedMusic);
  // The index 2 names neither of the couple, and a gift is nothing they ask for, so either call
  // leaves the requester empty.
  head.StartRequest(0, TWeddingGuest::kNeedGift);
  EXPECT_EQ(head.mRequester, nullptr);
}

}  // namespace

namespace {

// The sample content carries every text the head table and the status panel
// look up; a missing one would show "#####" in the bubble or the panel.
TEST(HeadTableContent, TheSampleStringsHoldEveryCommentAndPanelText) {
  // The strings file lies two folders above the folder of the sample sounds.
  const std::filesystem::path file = guesttest::SampleSoundDir().parent_path().parent_path() / "strings.xml";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  CV52::TStringTable strings;
  strings.MergeRows(bytes.data(), bytes.size());
  const CV52::str missing("#####");
  // The ranges are the ones the head table draws from, both ends included. The couple's comments
  // start at 0 and have no padding, the mood comments start at 01.
  const struct {
    const char* format;
    int first, last;
  } ranges[] = {{"couple%d", 0, 22}, {"bgHappy%.2d", 1, 30}, {"bgNeutral%.2d", 1, 20}, {"bgMad%.2d", 1, 20}};
  for (const auto& r : ranges)
    for (int i = r.first; i <= r.last; ++i) {
      const CV52::str id = CV52::str::getFormatted(CV52::str(r.format), i);
      EXPECT_NE(strings.GetString(id), missing) << id.get_utf8();
    }
  for (const char* id : {"current_level", "goal", "expertgoal"})
    EXPECT_NE(strings.GetString(CV52::str(id)), missing) << id;
  // This text is a format for the score and must give the bare number, with no separator between
  // the thousands.
  EXPECT_EQ(CV52::str::getFormatted(strings.GetString(CV52::str("scoreDisplay")), 1250), CV52::str("1250"));
}

}  // namespace
