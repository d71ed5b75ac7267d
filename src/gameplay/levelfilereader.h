// The level file ("assets/scripts/game<venue>.<level>.lua") read into
// checked records. The file only defines Lua globals; the level reads them
// from the window manager's script while it loads, stage by stage, and each
// stage takes the record it needs from here.
//
// Every value is read raw (no metamethod runs, so reading raises no Lua
// error). A key that is missing or holds a value of another type takes its
// default; a number the level keeps as an integer is truncated toward zero
// and held within ±kMaxInteger (an infinity takes the nearer bound), and NaN
// reads as the default, each with one log line naming the file and the key:
// the level adds, subtracts and compares these numbers (times, scores,
// chances), and no sum of a few of them may leave int32. Arrays are read
// from index 1 until the first absent element.
//
// What the level's fixed arrays and lookups cannot hold is refused here,
// each with one log line naming the file: names beyond 21 rows of 14 in
// `charImg`, 25 in `guestHighlightImages`, 10 in `headIcon`; a guest whose
// `type` is outside 0..20 (one whose row the file does not give keeps its
// place without images); a `matchType` naming a type row or a table element
// that does not exist (it becomes no wish); a table whose `numChairs` is
// outside 1..16 (the seats are spaced by the count and flagged in 16 bits);
// the trailing time of a reseat schedule with an odd count; guests beyond
// the first kMaxGuests of `guestList`. A number the level keeps as a float
// (a walking speed, a table's or an event's position) that is not finite or
// lies outside its range is refused with one line naming the file and the
// key: a speed is then absent (0), a table or an event is left out. A missing
// required global is logged and read as an empty table.
//
// Main thread only. Configuration read: none.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/str.h"

struct lua_State;

namespace CV52 {
class TScript;
}

// Global `basicSetting`: the server's and the planner's walking speeds
// before any, after one and after two speed upgrades.
struct SLevelBasicSetting {
  bool mPresent = false;
  std::array<float, 3> mWaitressSpeeds{0.0f, 0.0f, 0.0f};
  std::array<float, 3> mPlannerSpeeds{0.0f, 0.0f, 0.0f};
};

// Global `levelSetting`. Times in ms.
struct SLevelSetting {
  bool mTutorial = false;
  int32_t mReqSitRandomGuest = 0;
  int32_t mReqSitSameGuest = 20;
  int32_t mNegativeReq = 0;
  CV52::str mMode;
  bool mArcade = false;
  CV52::str mSlowMusic, mFastMusic, mFastMusic2;
  int32_t mRequestAppearTime = 500;
  int32_t mSpecialAppearTime = 500;
  int32_t mTotalTime = 100000;
  int32_t mMatchGameDelay = 9999000;
  int32_t mMatchGameLength = 10000;
  int32_t mDisasterDelay = 9999000;
  int32_t mDisasterChance = 0;
  CV52::str mDisasterType;
  int32_t mCakeTipDelay = 9999000;
  int32_t mCakeTipChance = 0;
  int32_t mSpeakerChance = 0;
  int32_t mSeatingDifficultyLevel = 1;
  int32_t mPatienceBonusTime = 5000;
  int32_t mPatiencePenaltyTime = 5000;
  int32_t mMusicRequestTime = 5000;
  int32_t mDrinkRequestTime = 5000;
  int32_t mMatchRequestTime = 5000;
  int32_t mCoffeeRequestTime = 5000;
  int32_t mTissueRequestTime = 5000;
  int32_t mRowdyRequestTime = 5000;
  int32_t mLastRequest = 4;
  int32_t mFavorAppearTime = 5000;
  bool mBlaster = false;
  bool mGuestsFavors = false;
  CV52::str mNeedMatchBeforeDance{"yes"};
  // After the venue's fallback: a negative value in the file takes the
  // venue's entry of the global `guestRequestTablePercent` (0 without one).
  int32_t mGuestRequestTablePercent = 0;
  int32_t mHighScore = 1000;
  int32_t mPassScore = 1000;
  int32_t mMaxCoupleHappiness = 500;
  int32_t mWaitressMaxQueue = 100;
  CV52::str mChairImage;
};

// One element of `gameObject.availableTables`.
struct SLevelTableEntry {
  int32_t mTableId = 0;
  int32_t mNumChairs = 0;
  float mX = 0.0f, mY = 0.0f;
  CV52::str mTableImage;
  CV52::str mMarkImage;
  bool mBlue = false;
  // The head table: only the first entry with `bridalTable` 1.
  bool mBridal = false;
};

// One element of `gameObject.guestList`.
struct SLevelGuestEntry {
  int32_t mType = 0;
  CV52::str mComment;
  int32_t mTolerance = 0;
  int32_t mWaitBeforeSit = 800;
  int32_t mWaitBeforeGift = 800;
  int32_t mWaitBeforeAppetizer = 800;
  int32_t mWaitBeforeDinner = 800;
  int32_t mWaitBeforeCake = 800;
  bool mWarning = false;
  int32_t mPercentRequestMusic = 0;
  int32_t mPercentRequestDrink = 0;
  int32_t mPercentRequestResit = 0;
  int32_t mPercentRequestCoffee = 0;
  int32_t mPercentRequestTissue = 0;
  int32_t mPercentRequestRowdy = 0;
  // −1 when the file names no wish or one that does not exist.
  int32_t mMatchType = -1;
  std::vector<int32_t> mLikes;
  std::vector<int32_t> mDislikes;
  // False when `charImg` gives no row for the guest's type.
  bool mHasImages = true;
};

// One element of `gameObject.briselEvents`.
struct SLevelEventEntry {
  CV52::str mEffectsPath;
  float mX = 0.0f, mY = 0.0f;
  int32_t mDelay = 0;
};

// Global `gameObject`.
struct SLevelGameObject {
  bool mPresent = false;
  std::vector<SLevelTableEntry> mTables;
  // The head table's element of mTables; −1 when there is none.
  int32_t mBridalTable = -1;
  bool mHasCoupleData = false;
  std::vector<SLevelGuestEntry> mGuests;
  // Pairs of times; an odd trailing entry has been dropped.
  std::vector<int32_t> mReseatingList;
  std::vector<SLevelEventEntry> mEvents;
};

struct SLevelFile {
  static constexpr size_t kMaxCharRows = 21;
  static constexpr size_t kMaxCharNames = 14;
  static constexpr size_t kMaxHighlightImages = 25;
  static constexpr size_t kMaxHeadIcons = 10;

  SLevelBasicSetting mBasic;
  SLevelSetting mSetting;
  SLevelGameObject mObjects;
  // Row n holds the names of guest type n.
  std::vector<std::vector<CV52::str>> mCharImages;
  std::vector<CV52::str> mGuestHighlightImages;
  std::vector<CV52::str> mHeadIcons;
  bool mHasCharImgFrameNum = false;
  bool mHasCharImgClickArea = false;
  int32_t mNumMoodBoosts = 0;
  bool mUseWineTable = false;
  int32_t mUseRequestResit = 0;

  // Guests may ask to be reseated: always in an arcade level, in a story
  // level when the file's `useRequestResit` is 1.
  bool RequestResitAllowed() const { return mSetting.mArcade || mUseRequestResit == 1; }
};

// The hint texts of the older hint-box tutorial: the text of step n is
// entry n − 1; a step outside 1..30 has none.
struct STutorialHints {
  static constexpr int32_t kCount = 30;
  std::array<CV52::str, kCount> mTexts;

  const CV52::str& Hint(int32_t step) const;
  // Stores the text of `step`; false (and nothing stored) outside 1..30.
  bool SetHint(int32_t step, const CV52::str& text);
};

class TLevelFileReader {
 public:
  static constexpr int32_t kMaxChairs = 16;
  static constexpr int32_t kHighestGuestType = 20;
  // Every guest is updated, drawn and routed around every tick, and a
  // level's tables seat far fewer than this; a level of thousands plays
  // slower than real time.
  static constexpr int32_t kMaxGuests = 256;
  // Design units per second: crossing the room in a tenth of a second.
  static constexpr float kMaxSpeed = 10000.0f;
  // Design units either way: the room is 960 by 640, and positions stay
  // well inside what the sprites' float coordinates hold exactly.
  static constexpr float kMaxPosition = 10000.0f;

  // `file` names the level in log lines; `venue` (from 1) picks the entry
  // of the global `guestRequestTablePercent`.
  TLevelFileReader(const CV52::str& file, int32_t venue);

  // Reads every global of the level from `L`'s globals.
  SLevelFile Read(lua_State* L) const;
  // Runs the file in `script` (an error is logged with the file, the line
  // and a traceback, and what the file defined before it stays) and reads
  // what it defined. False when the file did not run to its end.
  bool Load(CV52::TScript& script, SLevelFile& out) const;

  // The stages read one part each.
  SLevelBasicSetting ReadBasicSetting(lua_State* L) const;
  SLevelSetting ReadLevelSetting(lua_State* L) const;
  std::vector<std::vector<CV52::str>> ReadCharImages(lua_State* L) const;
  // Needs the rows of `charImg` for the guests' types and wishes.
  SLevelGameObject ReadGameObject(lua_State* L, const std::vector<std::vector<CV52::str>>& charImages) const;

  // The boost buttons show from the second level (index 1) of venue 1 and
  // in every level from venue 2.
  static bool BoostButtonsShown(int32_t venue, int32_t levelIndex);
  // A number as the level keeps it: truncated toward zero, within int32,
  // `nanValue` for NaN.
  static int32_t Truncate(double value, int32_t nanValue);
  // Far beyond any time in ms (a day is 86400000), score, chance or count a
  // level means, and small enough that the level's sums of a few stay
  // inside int32.
  static constexpr int32_t kMaxInteger = 100000000;
  // An integer of the file at `key` ("levelSetting.totalTime"): truncated
  // toward zero within ±kMaxInteger, `fallback` for NaN; a value beyond the
  // bounds or NaN writes one line naming the file and the key.
  int32_t Integer(double value, int32_t fallback, const CV52::str& key) const;

  const CV52::str& GetFile() const { return mFile; }

 private:
  CV52::str mFile;
  int32_t mVenue;
};
