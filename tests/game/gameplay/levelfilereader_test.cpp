// The level file read into records: every key under its own name, the
// defaults for absent keys and for values of another type, truncation, the
// arcade mode, the per-venue request percentage, table colours and the head
// table, the reseat schedule, and each refused entry with its one log line.
// Most cases run the file's text in a bare Lua state; loading through the
// engine's script host is checked with a file whose run fails part way.
#include <gtest/gtest.h>

#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "core/lua/script.h"
#include "gameplay/levelfilereader.h"
#include "gameplay_fixture.h"
#include "levelfile_keys.h"

namespace {

using namespace CV52;
using gameplaytest::kLevelSettingNumberKeys;

// The globals every level must define, empty.
const char* const kRequired =
    "levelSetting = {} charImg = {} charImgFrameNum = {} charImgClickArea = {} headIcon = {} "
    "guestHighlightImages = {} basicSetting = {}\n";

class LevelFileReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { mL = luaL_newstate(); }
  void TearDown() override { lua_close(mL); }

  // Runs `text` (after the required globals, unless told otherwise) and
  // reads it as level `file` of `venue`.
  SLevelFile ReadText(const std::string& text, bool withRequired = true, int32_t venue = 1) {
    const std::string chunk = (withRequired ? std::string(kRequired) : std::string()) + text;
    EXPECT_EQ(luaL_loadbuffer(mL, chunk.data(), chunk.size(), "level") || lua_pcall(mL, 0, 0, 0), 0)
        << lua_tostring(mL, -1);
    const int height = lua_gettop(mL);
    SLevelFile level = TLevelFileReader(str("scripts/game9.9.lua"), venue).Read(mL);
    EXPECT_EQ(lua_gettop(mL), height) << "the reader leaves the stack as it found it";
    return level;
  }
  // Log lines naming the file that contain `fragment`.
  size_t Logged(const std::string& fragment) const {
    size_t n = 0;
    for (const std::string& line : mLog.Lines())
      if (line.find("game9.9.lua") != std::string::npos && line.find(fragment) != std::string::npos) ++n;
    return n;
  }
  size_t FileLines() const { return Logged(""); }

  lua_State* mL = nullptr;
  TDbgCapture mLog;
};

void ExpectDefaults(const SLevelSetting& s) {
  const SLevelSetting d;
  EXPECT_FALSE(s.mTutorial);
  EXPECT_EQ(s.mReqSitRandomGuest, 0);
  EXPECT_EQ(s.mReqSitSameGuest, 20);
  EXPECT_EQ(s.mNegativeReq, 0);
  EXPECT_TRUE(s.mMode.empty());
  EXPECT_FALSE(s.mArcade);
  EXPECT_TRUE(s.mSlowMusic.empty() && s.mFastMusic.empty() && s.mFastMusic2.empty());
  EXPECT_EQ(s.mRequestAppearTime, 500);
  EXPECT_EQ(s.mSpecialAppearTime, 500);
  EXPECT_EQ(s.mTotalTime, 100000);
  EXPECT_EQ(s.mMatchGameDelay, 9999000);
  EXPECT_EQ(s.mMatchGameLength, 10000);
  EXPECT_EQ(s.mDisasterDelay, 9999000);
  EXPECT_EQ(s.mDisasterChance, 0);
  EXPECT_TRUE(s.mDisasterType.empty());
  EXPECT_EQ(s.mCakeTipDelay, 9999000);
  EXPECT_EQ(s.mCakeTipChance, 0);
  EXPECT_EQ(s.mSpeakerChance, 0);
  EXPECT_EQ(s.mSeatingDifficultyLevel, 1);
  for (int32_t time : {s.mPatienceBonusTime, s.mPatiencePenaltyTime, s.mMusicRequestTime, s.mDrinkRequestTime,
                       s.mMatchRequestTime, s.mCoffeeRequestTime, s.mTissueRequestTime, s.mRowdyRequestTime})
    EXPECT_EQ(time, 5000);
  EXPECT_EQ(s.mLastRequest, 4);
  EXPECT_EQ(s.mFavorAppearTime, 5000);
  EXPECT_FALSE(s.mBlaster);
  EXPECT_FALSE(s.mGuestsFavors);
  EXPECT_EQ(s.mNeedMatchBeforeDance, str("yes"));
  EXPECT_EQ(s.mGuestRequestTablePercent, 0);
  EXPECT_EQ(s.mHighScore, 1000);
  EXPECT_EQ(s.mPassScore, 1000);
  EXPECT_EQ(s.mMaxCoupleHappiness, 500);
  EXPECT_EQ(s.mWaitressMaxQueue, 100);
  EXPECT_TRUE(s.mChairImage.empty());
}

const char* const kStringKeys[] = {"mode", "slowMusic", "fastMusic", "fastMusic2", "disasterType",
                                   "needMatchBeforeDance", "chair_image"};

TEST_F(LevelFileReaderTest, AbsentKeysAndKeysOfTheWrongTypeTakeTheDefaults) {
  // Absent.
  ExpectDefaults(ReadText("").mSetting);
  // Every number key given a string or a table, every string key a number,
  // the tutorial a number.
  std::string wrong = "levelSetting = { tutorial = 1, ";
  bool asString = true;
  for (const char* key : kLevelSettingNumberKeys) {
    wrong += std::string(key) + (asString ? " = '7', " : " = {7}, ");
    asString = !asString;
  }
  for (const char* key : kStringKeys) wrong += std::string(key) + " = 3, ";
  wrong += "}\n";
  SCOPED_TRACE(wrong);
  const SLevelFile level = ReadText(wrong);
  ExpectDefaults(level.mSetting);

  const SLevelFile globals = ReadText("numMoodBoosts = '2' useWineTable = {} useRequestResit = true "
                                     "basicSetting = { waitressSpeed1 = '5', briselSpeed3 = {} }\n");
  EXPECT_EQ(globals.mNumMoodBoosts, 0);
  EXPECT_FALSE(globals.mUseWineTable);
  EXPECT_EQ(globals.mUseRequestResit, 0);
  EXPECT_TRUE(globals.mBasic.mPresent);
  EXPECT_EQ(globals.mBasic.mWaitressSpeeds[0], 0.0f);
  EXPECT_EQ(globals.mBasic.mPlannerSpeeds[2], 0.0f);
}

TEST_F(LevelFileReaderTest, EveryKeyIsReadUnderItsOwnName) {
  std::string text = "levelSetting = { tutorial = {}, ";
  int value = 101;
  for (const char* key : kLevelSettingNumberKeys) text += std::string(key) + " = " + std::to_string(value++) + ", ";
  for (const char* key : kStringKeys) text += std::string(key) + " = '" + key + "_v', ";
  text += "}\nbasicSetting = { waitressSpeed1 = 11.5, waitressSpeed2 = 12, waitressSpeed3 = 13, "
          "briselSpeed1 = 21, briselSpeed2 = 22, briselSpeed3 = 23.25 }\n"
          "numMoodBoosts = 3 useWineTable = 1 useRequestResit = 1\n";
  const SLevelFile level = ReadText(text);
  const SLevelSetting& s = level.mSetting;
  EXPECT_TRUE(s.mTutorial);
  const std::vector<int32_t> numbers = {
      s.mReqSitRandomGuest, s.mReqSitSameGuest, s.mNegativeReq, s.mRequestAppearTime, s.mSpecialAppearTime,
      s.mTotalTime, s.mMatchGameDelay, s.mMatchGameLength, s.mDisasterDelay, s.mDisasterChance, s.mCakeTipDelay,
      s.mCakeTipChance, s.mSpeakerChance, s.mSeatingDifficultyLevel, s.mPatienceBonusTime, s.mPatiencePenaltyTime,
      s.mMusicRequestTime, s.mDrinkRequestTime, s.mMatchRequestTime, s.mCoffeeRequestTime, s.mTissueRequestTime,
      s.mRowdyRequestTime, s.mLastRequest, s.mFavorAppearTime};
  for (size_t i = 0; i < numbers.size(); ++i)
    EXPECT_EQ(numbers[i], 101 + static_cast<int32_t>(i)) << kLevelSettingNumberKeys[i];
  EXPECT_TRUE(s.mBlaster);               // 125: not 0
  EXPECT_FALSE(s.mGuestsFavors);         // 126: only 1 gives favours
  EXPECT_EQ(s.mGuestRequestTablePercent, 127);
  EXPECT_EQ(s.mHighScore, 128);
  EXPECT_EQ(s.mPassScore, 129);
  EXPECT_EQ(s.mMaxCoupleHappiness, 130);
  EXPECT_EQ(s.mWaitressMaxQueue, 131);
  EXPECT_EQ(s.mMode, str("mode_v"));
  EXPECT_EQ(s.mSlowMusic, str("slowMusic_v"));
  EXPECT_EQ(s.mFastMusic, str("fastMusic_v"));
  EXPECT_EQ(s.mFastMusic2, str("fastMusic2_v"));
  EXPECT_EQ(s.mDisasterType, str("disasterType_v"));
  EXPECT_EQ(s.mNeedMatchBeforeDance, str("needMatchBeforeDance_v"));
  EXPECT_EQ(s.mChairImage, str("chair_image_v"));
  EXPECT_EQ(level.mBasic.mWaitressSpeeds, (std::array<float, 3>{11.5f, 12.0f, 13.0f}));
  EXPECT_EQ(level.mBasic.mPlannerSpeeds, (std::array<float, 3>{21.0f, 22.0f, 23.25f}));
  EXPECT_EQ(level.mNumMoodBoosts, 3);
  EXPECT_TRUE(level.mUseWineTable);
  EXPECT_EQ(level.mUseRequestResit, 1);
  EXPECT_TRUE(level.RequestResitAllowed());
  EXPECT_EQ(mLog.Lines().size(), 0u);

  EXPECT_TRUE(ReadText("levelSetting = { guestsFavors = 1 }").mSetting.mGuestsFavors);
}

// Truncated toward zero and held within ±100000000, NaN taking the key's
// default; each value held or refused has one line naming the file and the
// key.
TEST_F(LevelFileReaderTest, NumbersAreTruncatedTowardZeroAndBounded) {
  constexpr int32_t kMax = TLevelFileReader::kMaxInteger;
  ASSERT_EQ(kMax, 100000000);
  const struct {
    const char* value;
    int32_t expected;  // totalTime's; the tolerance's is the same but for NaN (its default 0)
    const char* line;  // what each key's line says, or null for none
  } cases[] = {
      {"2.9", 2, nullptr},
      {"-2.9", -2, nullptr},
      {"0.5", 0, nullptr},
      {"-0.5", 0, nullptr},
      {"100000000.9", kMax, nullptr},
      {"-100000000.9", -kMax, nullptr},
      {"100000001", kMax, "is 1e+08 (-100000000 to 100000000); 100000000 taken"},
      {"2147483647", kMax, "is 2.14748e+09 (-100000000 to 100000000); 100000000 taken"},
      {"-2147483648", -kMax, "is -2.14748e+09 (-100000000 to 100000000); -100000000 taken"},
      {"1e30", kMax, "is 1e+30 (-100000000 to 100000000); 100000000 taken"},
      {"-1e30", -kMax, "is -1e+30 (-100000000 to 100000000); -100000000 taken"},
      {"1/0", kMax, "is inf (-100000000 to 100000000); 100000000 taken"},
      {"-1/0", -kMax, "is -inf (-100000000 to 100000000); -100000000 taken"},
      {"0/0", 100000, "is not a number;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    mLog.Clear();
    // The guest's type has its pictures: no other line names the file.
    const SLevelFile level = ReadText(std::string("charImg = { { 'g' } } levelSetting = { totalTime = ") + c.value +
                                      " } gameObject = { guestList = { { tolerance = " + c.value + " } } }");
    EXPECT_EQ(level.mSetting.mTotalTime, c.expected);
    ASSERT_EQ(level.mObjects.mGuests.size(), 1u);
    EXPECT_EQ(level.mObjects.mGuests[0].mTolerance, c.expected == 100000 ? 0 : c.expected);
    if (!c.line) {
      EXPECT_EQ(FileLines(), 0u);
      continue;
    }
    EXPECT_EQ(FileLines(), 2u);
    EXPECT_EQ(Logged(std::string("levelSetting.totalTime ") + c.line), 1u);
    EXPECT_EQ(Logged(std::string("guestList[1].tolerance ") + c.line), 1u);
  }
}

// Integers outside the tables' own keys: the globals, the reseat schedule,
// the wishes, the request percent of the venue, the planner's events.
TEST_F(LevelFileReaderTest, EveryIntegerOfTheFileIsBoundedWithItsLine) {
  const SLevelFile level = ReadText(
      "charImg = { { 'g' } } numMoodBoosts = 1e30 useRequestResit = -1/0 useWineTable = 0/0 "
      "levelSetting = { guestRequestTablePercent = -1 } guestRequestTablePercent = { 3e9 } "
      "gameObject = { reseatingList = { 5e9, 7 }, "
      "  guestList = { { likes = { 4e10 }, dislikes = { -4e10 } } }, "
      "  briselEvents = { { effectsPath = 'fx/a.lua', x = 1, y = 2, delay = 1e12 } }, "
      "  availableTables = { { tableID = 1e20, numChairs = 4, x = 1, y = 2 } } }");
  constexpr int32_t kMax = TLevelFileReader::kMaxInteger;
  EXPECT_EQ(level.mNumMoodBoosts, kMax);
  EXPECT_EQ(level.mUseRequestResit, -kMax);
  EXPECT_FALSE(level.mUseWineTable);
  EXPECT_EQ(level.mSetting.mGuestRequestTablePercent, kMax);
  EXPECT_EQ(level.mObjects.mReseatingList, (std::vector<int32_t>{kMax, 7}));
  ASSERT_EQ(level.mObjects.mGuests.size(), 1u);
  EXPECT_EQ(level.mObjects.mGuests[0].mLikes, std::vector<int32_t>{kMax});
  EXPECT_EQ(level.mObjects.mGuests[0].mDislikes, std::vector<int32_t>{-kMax});
  ASSERT_EQ(level.mObjects.mEvents.size(), 1u);
  EXPECT_EQ(level.mObjects.mEvents[0].mDelay, kMax);
  ASSERT_EQ(level.mObjects.mTables.size(), 1u);
  EXPECT_EQ(level.mObjects.mTables[0].mTableId, kMax);
  for (const char* key : {"numMoodBoosts is", "useRequestResit is", "useWineTable is not a number",
                          "guestRequestTablePercent[1] is", "reseatingList[1] is", "guestList[1].likes is",
                          "guestList[1].dislikes is", "briselEvents[1].delay is", "availableTables[1].tableID is"})
    EXPECT_EQ(Logged(key), 1u) << key;
  EXPECT_EQ(FileLines(), 9u);
}

TEST_F(LevelFileReaderTest, OnlyEndlessInSmallLettersIsArcade) {
  const struct {
    const char* mode;
    bool arcade;
  } cases[] = {{"'endless'", true}, {"'Endless'", false}, {"'ENDLESS'", false}, {"'endless '", false},
               {"''", false},       {"'story'", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const SLevelFile level = ReadText(std::string("levelSetting = { mode = ") + c.mode + " }");
    EXPECT_EQ(level.mSetting.mArcade, c.arcade);
    EXPECT_EQ(level.RequestResitAllowed(), c.arcade) << "useRequestResit is absent";
  }
}

TEST_F(LevelFileReaderTest, ANegativeRequestPercentTakesTheVenuesEntry) {
  const struct {
    const char* text;
    int32_t venue;
    int32_t expected;
  } cases[] = {
      {"levelSetting = { guestRequestTablePercent = 0 } guestRequestTablePercent = { 11, 22 }", 2, 0},
      {"levelSetting = { guestRequestTablePercent = 35 } guestRequestTablePercent = { 11, 22 }", 2, 35},
      {"levelSetting = { guestRequestTablePercent = -1 } guestRequestTablePercent = { 11, 22 }", 2, 22},
      {"levelSetting = { guestRequestTablePercent = -7 } guestRequestTablePercent = { 11, 22 }", 1, 11},
      {"levelSetting = { } guestRequestTablePercent = { 11, 22 }", 1, 11},
      {"levelSetting = { guestRequestTablePercent = -1 } guestRequestTablePercent = { 11, 22 }", 3, 0},
      {"levelSetting = { guestRequestTablePercent = -1 } guestRequestTablePercent = { 11, 'x' }", 2, 0},
      {"levelSetting = { guestRequestTablePercent = -1 }", 1, 0},
      {"levelSetting = { } guestRequestTablePercent = { 10 - 20, 30 }", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    lua_pushnil(mL);
    lua_setglobal(mL, "guestRequestTablePercent");
    EXPECT_EQ(ReadText(c.text, true, c.venue).mSetting.mGuestRequestTablePercent, c.expected);
  }
}

TEST_F(LevelFileReaderTest, TablesTheirColourAndTheFirstHeadTable) {
  const SLevelFile level = ReadText(
      "gameObject = { availableTables = {"
      " { tableID = 4, numChairs = 4, x = 10.5, y = 20, tableImage = 't', markImage = 'm', color = 'blue' },"
      " { tableID = 5, numChairs = 2, color = 'Bleu', bridalTable = 1 },"
      " { tableID = 6, numChairs = 2, color = 'red', bridalTable = 1 },"
      " { tableID = 7, numChairs = 2, color = '' },"
      " { tableID = 8, numChairs = 2, color = ' b' },"
      " { tableID = 9, numChairs = 2 },"
      " 'not a table', { tableID = 10, numChairs = 2 } } }");
  const auto& tables = level.mObjects.mTables;
  ASSERT_EQ(tables.size(), 6u) << "read until the first element that is not a table";
  EXPECT_EQ(tables[0].mTableId, 4);
  EXPECT_EQ(tables[0].mNumChairs, 4);
  EXPECT_EQ(tables[0].mX, 10.5f);
  EXPECT_EQ(tables[0].mY, 20.0f);
  EXPECT_EQ(tables[0].mTableImage, str("t"));
  EXPECT_EQ(tables[0].mMarkImage, str("m"));
  const bool blue[] = {true, true, false, false, false, false};
  for (size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(tables[i].mBlue, blue[i]) << "table " << i;
  EXPECT_EQ(level.mObjects.mBridalTable, 1);
  EXPECT_TRUE(tables[1].mBridal);
  EXPECT_FALSE(tables[2].mBridal) << "only the first bridal entry counts";
  EXPECT_FALSE(level.mObjects.mHasCoupleData);
  EXPECT_TRUE(ReadText("gameObject = { coupleData = {} }").mObjects.mHasCoupleData);
}

TEST_F(LevelFileReaderTest, ATableWithoutOneToSixteenChairsIsRefused) {
  const SLevelFile level = ReadText(
      "gameObject = { availableTables = {"
      " { tableID = 1, numChairs = 0, bridalTable = 1 }, { tableID = 2, numChairs = 1 },"
      " { tableID = 3, numChairs = 16 }, { tableID = 4, numChairs = 17 }, { tableID = 5 },"
      " { tableID = 6, numChairs = -3 }, { tableID = 7, numChairs = 16.9, bridalTable = 1 } } }");
  std::vector<int32_t> ids;
  for (const SLevelTableEntry& t : level.mObjects.mTables) ids.push_back(t.mTableId);
  EXPECT_EQ(ids, (std::vector<int32_t>{2, 3, 7}));
  EXPECT_EQ(level.mObjects.mBridalTable, 2) << "a refused table is no head table";
  EXPECT_EQ(Logged("chairs"), 4u);
}

TEST_F(LevelFileReaderTest, ReseatScheduleEndsAtTheFirstAbsentEntryOrMinusThousand) {
  const struct {
    const char* list;
    std::vector<int32_t> expected;
    size_t oddLines;
  } cases[] = {
      {"{ 3, 5, -1000, 7 }", {3, 5}, 0},
      {"{ 3, 5, 7 }", {3, 5}, 1},
      {"{ 1, 2, 'x', 3, 4 }", {1, 2}, 0},
      {"{ 1.9, -2.9 }", {1, -2}, 0},
      {"{ -1000, 1, 2 }", {}, 0},
      {"{ 4 }", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    mLog.Clear();
    const SLevelFile level = ReadText(std::string("gameObject = { reseatingList = ") + c.list + " }");
    EXPECT_EQ(level.mObjects.mReseatingList, c.expected);
    EXPECT_EQ(Logged("reseatingList"), c.oddLines);
  }
}

TEST_F(LevelFileReaderTest, GuestsTheirDefaultsAndTheirRefusedTypes) {
  const SLevelFile level = ReadText(
      "charImg = { {'a0'}, {'a1', 'b1'}, {}, {'a3'} }\n"
      "gameObject = { guestList = {"
      " { type = 1, comment = 'c', tolerance = 9000, waitBeforeSit = 1, waitBeforeGift = 2,"
      "   waitBeforeAppetizer = 3, waitBeforeDinner = 4, waitBeforeCake = 5, waitForWarning = 0.5,"
      "   percentRequestMusic = 11, percentRequestDrink = 12, percentRequestResit = 13,"
      "   percentRequestCoffee = 14, percentRequestTissue = 15, percentRequestRowdy = 16, matchType = 3,"
      "   likes = { 2, 'x', 4.7 }, dislikes = { 5 } },"
      " { type = -1 }, { type = 21 }, { type = 20 }, { type = 2 }, { } } }");
  const auto& guests = level.mObjects.mGuests;
  ASSERT_EQ(guests.size(), 4u);
  const SLevelGuestEntry& g = guests[0];
  EXPECT_EQ(g.mType, 1);
  EXPECT_EQ(g.mComment, str("c"));
  EXPECT_EQ(g.mTolerance, 9000);
  EXPECT_EQ(std::vector<int32_t>({g.mWaitBeforeSit, g.mWaitBeforeGift, g.mWaitBeforeAppetizer, g.mWaitBeforeDinner,
                                  g.mWaitBeforeCake}),
            std::vector<int32_t>({1, 2, 3, 4, 5}));
  EXPECT_TRUE(g.mWarning) << "only whether waitForWarning is 0 matters";
  EXPECT_EQ(std::vector<int32_t>({g.mPercentRequestMusic, g.mPercentRequestDrink, g.mPercentRequestResit,
                                  g.mPercentRequestCoffee, g.mPercentRequestTissue, g.mPercentRequestRowdy}),
            std::vector<int32_t>({11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(g.mMatchType, 3);
  EXPECT_EQ(g.mLikes, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(g.mDislikes, (std::vector<int32_t>{5}));
  EXPECT_TRUE(g.mHasImages);

  EXPECT_EQ(guests[1].mType, 20);
  EXPECT_FALSE(guests[1].mHasImages);
  EXPECT_EQ(guests[2].mType, 2);
  EXPECT_FALSE(guests[2].mHasImages) << "the row of type 2 is empty";
  const SLevelGuestEntry& d = guests[3];
  EXPECT_EQ(d.mType, 0);
  EXPECT_TRUE(d.mHasImages);
  EXPECT_EQ(d.mTolerance, 0);
  EXPECT_EQ(std::vector<int32_t>({d.mWaitBeforeSit, d.mWaitBeforeGift, d.mWaitBeforeAppetizer, d.mWaitBeforeDinner,
                                  d.mWaitBeforeCake}),
            std::vector<int32_t>(5, 800));
  EXPECT_FALSE(d.mWarning);
  EXPECT_EQ(d.mMatchType, -1);
  EXPECT_TRUE(d.mLikes.empty() && d.mDislikes.empty());

  EXPECT_EQ(Logged("type -1"), 1u);
  EXPECT_EQ(Logged("type 21"), 1u);
  EXPECT_EQ(Logged("no images for type 20"), 1u);
  EXPECT_EQ(Logged("no images for type 2 "), 1u);
}

TEST_F(LevelFileReaderTest, AWishForAMissingTypeRowOrTableBecomesNoWish) {
  const struct {
    int32_t matchType;
    int32_t expected;
  } cases[] = {{-5, -1},   {0, 0},     {19, 19},   {20, 20},   {21, -1} /* empty row 1 */,
               {22, 22},   {23, -1},   {40, -1},   {99, -1},   {100, 100},
               {101, 101}, {102, -1},  {149, -1},  {150, 150}, {151, 151},
               {152, -1},  {9999, -1}};
  std::string guests;
  for (const auto& c : cases) guests += "{ type = 0, matchType = " + std::to_string(c.matchType) + " }, ";
  const SLevelFile level = ReadText("charImg = { {'a0'}, {}, {'a2'} }\n"
                                    "gameObject = { availableTables = { { numChairs = 2 }, { numChairs = 0 },"
                                    " { numChairs = 2 } }, guestList = { " +
                                    guests + "} }");
  ASSERT_EQ(level.mObjects.mGuests.size(), std::size(cases));
  size_t refused = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(level.mObjects.mGuests[i].mMatchType, cases[i].expected) << "matchType " << cases[i].matchType;
    if (cases[i].matchType >= 20 && cases[i].expected == -1) ++refused;
  }
  EXPECT_EQ(Logged("no wish"), refused);
}

TEST_F(LevelFileReaderTest, FixedArraysKeepTheirLimitsWithOneLogLineEach) {
  std::string rows = "charImg = { ";
  for (int r = 0; r < 23; ++r) {
    rows += "{ ";
    for (int n = 0; n < 15; ++n) rows += "'r" + std::to_string(r) + "n" + std::to_string(n) + "', ";
    rows += "}, ";
  }
  rows += "}\n";
  const auto names = [](const char* global, int count) {
    std::string text = std::string(global) + " = { ";
    for (int i = 0; i < count; ++i) text += "'i" + std::to_string(i) + "', ";
    return text + "}\n";
  };
  const SLevelFile level =
      ReadText(rows + names("guestHighlightImages", 26) + names("headIcon", 12));
  ASSERT_EQ(level.mCharImages.size(), 21u);
  for (const auto& row : level.mCharImages) EXPECT_EQ(row.size(), 14u);
  EXPECT_EQ(level.mCharImages[20][13], str("r20n13"));
  EXPECT_EQ(level.mGuestHighlightImages.size(), 25u);
  EXPECT_EQ(level.mGuestHighlightImages[24], str("i24"));
  EXPECT_EQ(level.mHeadIcons.size(), 10u);
  EXPECT_EQ(Logged("charImg"), 1u);
  EXPECT_EQ(Logged("guestHighlightImages"), 1u);
  EXPECT_EQ(Logged("headIcon"), 1u);
  EXPECT_EQ(FileLines(), 3u);

  // A list ends at its first empty name; a row of charImg too.
  const SLevelFile shortLists = ReadText("charImg = { { 'a', '', 'b' }, 'x', { 'c' } } headIcon = { 'h', '' , 'i' }");
  ASSERT_EQ(shortLists.mCharImages.size(), 1u);
  EXPECT_EQ(shortLists.mCharImages[0], std::vector<str>{str("a")});
  EXPECT_EQ(shortLists.mHeadIcons, std::vector<str>{str("h")});
}

TEST_F(LevelFileReaderTest, MissingRequiredGlobalsAreLoggedOnceEachAndReadEmpty) {
  const SLevelFile level = ReadText("charImgClickArea = 5", false);
  ExpectDefaults(level.mSetting);
  EXPECT_FALSE(level.mBasic.mPresent);
  EXPECT_EQ(level.mBasic.mWaitressSpeeds, (std::array<float, 3>{0, 0, 0}));
  EXPECT_TRUE(level.mCharImages.empty());
  EXPECT_FALSE(level.mHasCharImgFrameNum);
  EXPECT_FALSE(level.mHasCharImgClickArea);
  EXPECT_FALSE(level.mObjects.mPresent);
  for (const char* global : {"levelSetting", "charImg", "charImgFrameNum", "charImgClickArea", "headIcon",
                             "guestHighlightImages", "basicSetting"})
    EXPECT_EQ(Logged(std::string("no table ") + global + ";"), 1u) << global;
  EXPECT_EQ(FileLines(), 7u);
}

TEST_F(LevelFileReaderTest, PlannerEvents) {
  const SLevelFile level = ReadText(
      "gameObject = { briselEvents = { { effectsPath = 'fx/a.lua', x = 1.5, y = 2, delay = 3000.7 }, {} } }");
  ASSERT_EQ(level.mObjects.mEvents.size(), 2u);
  EXPECT_EQ(level.mObjects.mEvents[0].mEffectsPath, str("fx/a.lua"));
  EXPECT_EQ(level.mObjects.mEvents[0].mX, 1.5f);
  EXPECT_EQ(level.mObjects.mEvents[0].mY, 2.0f);
  EXPECT_EQ(level.mObjects.mEvents[0].mDelay, 3000);
  EXPECT_TRUE(level.mObjects.mEvents[1].mEffectsPath.empty());
  EXPECT_EQ(level.mObjects.mEvents[1].mDelay, 0);
}

// Every key the level keeps as a float, with a value that is no number, no
// finite one or out of its range: one line naming the file and the key; a
// speed is then absent, a table or an event left out. The bounds are kept.
TEST_F(LevelFileReaderTest, FloatsThatAreNotFiniteOrOutOfRangeAreRefusedWithOneLineEach) {
  const struct {
    const char* where;  // the chunk, with %s for the value
    const char* key;    // as the line names it
  } keys[] = {
      {"basicSetting = { waitressSpeed1 = %s }", "basicSetting.waitressSpeed1"},
      {"basicSetting = { waitressSpeed2 = %s }", "basicSetting.waitressSpeed2"},
      {"basicSetting = { waitressSpeed3 = %s }", "basicSetting.waitressSpeed3"},
      {"basicSetting = { briselSpeed1 = %s }", "basicSetting.briselSpeed1"},
      {"basicSetting = { briselSpeed2 = %s }", "basicSetting.briselSpeed2"},
      {"basicSetting = { briselSpeed3 = %s }", "basicSetting.briselSpeed3"},
      {"gameObject = { availableTables = { { numChairs = 4, x = %s } } }", "availableTables[1].x"},
      {"gameObject = { availableTables = { { numChairs = 4, y = %s } } }", "availableTables[1].y"},
      {"gameObject = { briselEvents = { { x = %s } } }", "briselEvents[1].x"},
      {"gameObject = { briselEvents = { { y = %s } } }", "briselEvents[1].y"},
  };
  const auto chunk = [](const char* where, const std::string& value) {
    std::string text = where;
    text.replace(text.find("%s"), 2, value);
    return text;
  };
  const auto kept = [](const SLevelFile& level) {
    return level.mBasic.mWaitressSpeeds[0] + level.mBasic.mWaitressSpeeds[1] + level.mBasic.mWaitressSpeeds[2] +
           level.mBasic.mPlannerSpeeds[0] + level.mBasic.mPlannerSpeeds[1] + level.mBasic.mPlannerSpeeds[2] +
           static_cast<float>(level.mObjects.mTables.size() + level.mObjects.mEvents.size());
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    const bool speed = std::string(k.key).find("Speed") != std::string::npos;
    for (const char* value : {"1e30", "-1e30", "0/0", "1/0", "-1/0", speed ? "-1" : "-10001", "10001"}) {
      SCOPED_TRACE(value);
      mLog.Clear();
      const SLevelFile level = ReadText(chunk(k.where, value));
      EXPECT_EQ(Logged(std::string(k.key) + " is "), 1u);
      EXPECT_EQ(Logged("refused"), 1u);
      EXPECT_EQ(kept(level), 0.0f) << "nothing of the refused value is kept";
    }
    // The range's own ends are numbers the level takes.
    for (const char* value : {speed ? "0" : "-10000", "10000"}) {
      SCOPED_TRACE(value);
      mLog.Clear();
      const SLevelFile level = ReadText(chunk(k.where, value));
      EXPECT_EQ(Logged("refused"), 0u);
      if (!speed) {
        EXPECT_EQ(kept(level), 1.0f);
      }
    }
  }
}

// The guests a file names are read up to the cap; the rest are counted in
// one line.
TEST_F(LevelFileReaderTest, GuestsBeyondTheCapAreIgnoredWithOneLine) {
  const int32_t cap = TLevelFileReader::kMaxGuests;
  for (int32_t count : {cap, cap + 1, 10000}) {
    SCOPED_TRACE(count);
    mLog.Clear();
    const SLevelFile level = ReadText("gameObject = { guestList = {} } for i = 1, " + std::to_string(count) +
                                      " do gameObject.guestList[i] = { type = i % 4, tolerance = i } end");
    ASSERT_EQ(level.mObjects.mGuests.size(), static_cast<size_t>(cap));
    EXPECT_EQ(level.mObjects.mGuests.back().mTolerance, cap) << "the first ones, in order";
    EXPECT_EQ(Logged("guestList names"), count > cap ? 1u : 0u);
    if (count > cap) {
      EXPECT_EQ(Logged("guestList names " + std::to_string(count) + " guests; a level takes at most " +
                       std::to_string(cap) + ", the " + std::to_string(count - cap) + " beyond are ignored"),
                1u);
    }
  }
}

TEST(LevelFileRules, BoostButtonsFromTheSecondLevelOfVenueOneAndEveryLevelLater) {
  const struct {
    int32_t venue, level;
    bool shown;
  } cases[] = {{1, 0, false}, {1, 1, true}, {1, 9, true}, {2, 0, true}, {5, 0, true}, {0, 3, false}};
  for (const auto& c : cases)
    EXPECT_EQ(TLevelFileReader::BoostButtonsShown(c.venue, c.level), c.shown) << c.venue << "." << c.level;
}

TEST(LevelFileRules, TutorialHintsOnlyWithinTheirThirtyEntries) {
  STutorialHints hints;
  EXPECT_TRUE(hints.SetHint(1, str("first")));
  EXPECT_TRUE(hints.SetHint(30, str("last")));
  EXPECT_FALSE(hints.SetHint(0, str("x")));
  EXPECT_FALSE(hints.SetHint(31, str("x")));
  EXPECT_EQ(hints.Hint(1), str("first"));
  EXPECT_EQ(hints.Hint(30), str("last"));
  for (int32_t step : {0, -1, 31, 1000}) EXPECT_TRUE(hints.Hint(step).empty()) << step;
  EXPECT_EQ(hints.mTexts[0], str("first"));
}

// Through the engine's script host, as the level's loading runs the file.
class LevelFileLoad : public gameplaytest::GameplayTest {
 protected:
  void WriteFiles() override {
    Put("scripts/game9.9.lua",
        "levelSetting = { totalTime = 4321 }\n"
        "basicSetting = { waitressSpeed1 = 3 }\n"
        "local broken = nil\n"
        "broken.field = 1\n"
        "numMoodBoosts = 2\n");
  }
};

TEST_F(LevelFileLoad, AnErrorIsLoggedWithFileLineAndTracebackAndWhatWasReadStays) {
  TDbgCapture log;
  TScript script(nullptr);
  SLevelFile level;
  EXPECT_FALSE(TLevelFileReader(str("scripts/game9.9.lua"), 1).Load(script, level));
  EXPECT_TRUE(log.Contains("game9.9.lua:4:")) << "the file and the line";
  EXPECT_TRUE(log.Contains("stack traceback"));
  EXPECT_EQ(level.mSetting.mTotalTime, 4321);
  EXPECT_EQ(level.mBasic.mWaitressSpeeds[0], 3.0f);
  EXPECT_EQ(level.mNumMoodBoosts, 0) << "defined after the error";
}

}  // namespace
