/*
 * Runs a level's Lua script and copies the globals it leaves into an SLevelFile, so the result can
 * be used without the Lua state. Load runs the script and passes its state to Read, which takes
 * the character images first because guest entries are checked against them. TRawTable wraps one
 * table on the Lua stack, and a push helper that answers true leaves a value there for its caller
 * to pop. Missing tables leave defaults, and bad values are clamped, replaced or dropped, mostly
 * with a log line.
 */
#include "gameplay/levelfilereader.h"

#include <lua5.1/lua.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/debug.h"
#include "core/lua/script.h"
#include "core/outside_number.h"

using namespace CV52;

namespace {

// The values below a table at a stack index, read raw. The table stays on
// the stack while this lives; every read leaves the stack as it found it.
class TRawTable {
 public:
  // `reader` and `where` (the table's path in the file, "levelSetting.")
  // name the key of an integer the reader refuses or clamps.
  TRawTable(lua_State* L, int index, const TLevelFileReader* reader = nullptr, str where = str())
      : mL(L), mIndex(index), mReader(reader), mWhere(std::move(where)) {}

  int Type(const char* key) const {
    PushKey(key);
    const int type = lua_type(mL, -1);
    lua_pop(mL, 1);
    return type;
  }
  bool Has(const char* key, int type) const { return Type(key) == type; }
  double Number(const char* key, double fallback) const {
    PushKey(key);
    // The type is compared directly because lua_isnumber would also accept a string such as "12".
    const double value = lua_type(mL, -1) == LUA_TNUMBER ? lua_tonumber(mL, -1) : fallback;
    lua_pop(mL, 1);
    return value;
  }
  int32_t Int(const char* key, int32_t fallback) const {
    PushKey(key);
    const bool number = lua_type(mL, -1) == LUA_TNUMBER;
    const double value = number ? lua_tonumber(mL, -1) : 0.0;
    lua_pop(mL, 1);
    if (!number) return fallback;
    // Without a reader the limits are those of int32_t; with one, kMaxInteger on either side of
    // zero applies and the log names the full key.
    if (!mReader) return TLevelFileReader::Truncate(value, fallback);
    return mReader->Integer(value, fallback, mWhere + key);
  }
  // A number the level keeps as a float: `fallback` when absent; a value
  // that is not finite or lies outside [low, high] is refused with one line
  // naming `file`, `where` and the key, and answers false (`out` then holds
  // `fallback`).
  bool Float(const char* key, float fallback, float low, float high, const str& file, const str& where,
             float& out) const {
    // An absent key goes through the range test as the fallback, so the fallback itself must lie
    // within low and high or the absence is reported as a refusal.
    const double value = Number(key, fallback);
    out = fallback;
    if (std::isfinite(value) && value >= low && value <= high) {
      out = static_cast<float>(value);
      return true;
    }
    jxWriteDbg(str::getFormatted("TLevelFileReader: %s: %s%s is %g (%g to %g); refused", jxLogExcerpt(file),
                                 where.get_utf8(), key, value, static_cast<double>(low), static_cast<double>(high)));
    return false;
  }
  str String(const char* key) const {
    PushKey(key);
    const str value = ToStr(mL, -1);
    lua_pop(mL, 1);
    return value;
  }
  // Pushes the element at `key` (or index) when it has `type`; true then,
  // and the caller pops it.
  bool Push(const char* key, int type) const {
    PushKey(key);
    if (lua_type(mL, -1) == type) return true;
    lua_pop(mL, 1);
    return false;
  }
  bool PushIndex(int index, int type) const {
    lua_rawgeti(mL, mIndex, index);
    if (lua_type(mL, -1) == type) return true;
    lua_pop(mL, 1);
    return false;
  }

  // A string value at a stack index; empty for any other type.
  static str ToStr(lua_State* L, int index) {
    // Numbers are turned away first because lua_tolstring would convert one in place on the stack.
    // A missing key is nil and so gives an empty string too.
    if (lua_type(L, index) != LUA_TSTRING) return str();
    size_t length = 0;
    // Lua owns this memory and may free it once the value is popped, so the str is built before
    // returning to the caller that pops it.
    const char* text = lua_tolstring(L, index, &length);
    return str(std::string(text, length).c_str());
  }

 private:
  void PushKey(const char* key) const {
    lua_pushstring(mL, key);
    // Raw access runs no metamethod, so reading a file's table does not start Lua code.
    lua_rawget(mL, mIndex);
  }

  lua_State* mL;
  // An absolute index: PushKey puts the key on the stack before the lookup, after which a relative
  // index such as -1 would name the key instead of the table.
  int mIndex;
  const TLevelFileReader* mReader;
  str mWhere;
};

// Pushes the global `name` when it is a table; true then.
bool PushGlobalTable(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (lua_type(L, -1) == LUA_TTABLE) return true;
  lua_pop(L, 1);
  return false;
}

// The strings of the table on top of the stack from index 1 until the first
// empty or absent one, at most `limit`; answers how many more were ignored.
size_t ReadNames(lua_State* L, size_t limit, std::vector<str>& out) {
  const int table = lua_gettop(L);
  size_t ignored = 0;
  for (int i = 1;; ++i) {
    lua_rawgeti(L, table, i);
    const str name = TRawTable::ToStr(L, -1);
    lua_pop(L, 1);
    // A number or a nil also reads as empty, so the list {"a", 5, "b"} yields only "a".
    if (name.empty()) break;
    // Names past the limit are still walked to be counted: with a limit of 2, three names store
    // two and answer 1. The test uses out's size, so out has to come in empty for the limit to
    // apply to this list alone.
    if (out.size() < limit)
      out.push_back(name);
    else
      ++ignored;
    // A file cannot name more than this many and still be read in a frame.
    if (i == std::numeric_limits<int>::max()) break;
  }
  return ignored;
}

// Every number of the table at the top of the stack, in iteration order,
// each as `reader` takes an integer of the key `where`.
std::vector<int32_t> ReadAllNumbers(lua_State* L, const TLevelFileReader& reader, const str& where) {
  std::vector<int32_t> values;
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    if (lua_type(L, -1) == LUA_TNUMBER) values.push_back(reader.Integer(lua_tonumber(L, -1), 0, where));
    // Only the value goes; the key stays on the stack because lua_next needs it to find the
    // following entry.
    lua_pop(L, 1);
  }
  return values;
}

// A guest type is a zero-based row: type 0 uses charImg[1] of the Lua file. Negative types, types
// past the last row and rows without names answer false, so callers may pass any value.
bool HasNames(const std::vector<std::vector<str>>& rows, int32_t type) {
  return type >= 0 && static_cast<size_t>(type) < rows.size() && !rows[static_cast<size_t>(type)].empty();
}

}  // namespace

// Steps count from 1, so step 1 reads element 0. For a step outside 1 to kCount the reference is
// to a static empty string, which outlives the call.
const str& STutorialHints::Hint(int32_t step) const {
  static const str kNone;
  if (step < 1 || step > kCount) return kNone;
  return mTexts[static_cast<size_t>(step - 1)];
}

bool STutorialHints::SetHint(int32_t step, const str& text) {
  if (step < 1 || step > kCount) return false;
  mTexts[static_cast<size_t>(step - 1)] = text;
  return true;
}

TLevelFileReader::TLevelFileReader(const str& file, int32_t venue) : mFile(file), mVenue(venue) {}

int32_t TLevelFileReader::Truncate(double value, int32_t nanValue) {
  // Casting a double outside the int32_t range is undefined in C++, so the value goes through the
  // clamp, which is given nanValue for NaN.
  return ClampToInt(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), nanValue);
}

int32_t TLevelFileReader::Integer(double value, int32_t fallback, const str& key) const {
  if (!(value == value)) {
    jxWriteDbg(str::getFormatted("TLevelFileReader: %s: %s is not a number; %d taken", jxLogExcerpt(mFile),
                                 key.get_utf8(), static_cast<int>(fallback)));
    return fallback;
  }
  const int32_t taken = ClampToInt(value, -kMaxInteger, kMaxInteger);
  // The range is tested on the value without its fraction, so with a limit of 100, 100.7 would
  // draw no log line while 101 would.
  const double whole = std::trunc(value);
  if (whole < -static_cast<double>(kMaxInteger) || whole > static_cast<double>(kMaxInteger))
    jxWriteDbg(str::getFormatted("TLevelFileReader: %s: %s is %g (%d to %d); %d taken", jxLogExcerpt(mFile),
                                 key.get_utf8(), value, static_cast<int>(-kMaxInteger), static_cast<int>(kMaxInteger),
                                 static_cast<int>(taken)));
  return taken;
}

// Venue 1 shows the buttons from level index 1 on, venue 2 and above at any level, and venue 0 at
// none.
bool TLevelFileReader::BoostButtonsShown(int32_t venue, int32_t levelIndex) {
  return (levelIndex >= 1 && venue >= 1) || venue >= 2;
}

SLevelBasicSetting TLevelFileReader::ReadBasicSetting(lua_State* L) const {
  SLevelBasicSetting basic;
  if (!PushGlobalTable(L, "basicSetting")) {
    jxWriteDbg(str::getFormatted("TLevelFileReader: %s has no table basicSetting; every walking speed stays 0",
                                 jxLogExcerpt(mFile)));
    return basic;
  }
  const TRawTable t(L, lua_gettop(L));
  // Tells a table without speeds from no table at all, since both leave the speeds at 0.
  basic.mPresent = true;
  const char* const waitress[] = {"waitressSpeed1", "waitressSpeed2", "waitressSpeed3"};
  const char* const planner[] = {"briselSpeed1", "briselSpeed2", "briselSpeed3"};
  const str where("basicSetting.");
  // A refused speed is an absent one.
  for (size_t i = 0; i < 3; ++i) {
    t.Float(waitress[i], 0.0f, 0.0f, kMaxSpeed, mFile, where, basic.mWaitressSpeeds[i]);
    t.Float(planner[i], 0.0f, 0.0f, kMaxSpeed, mFile, where, basic.mPlannerSpeeds[i]);
  }
  lua_pop(L, 1);
  return basic;
}

SLevelSetting TLevelFileReader::ReadLevelSetting(lua_State* L) const {
  SLevelSetting s;
  // -1 marks a percent not given. A levelSetting value of 0 or more is used as it stands, while an
  // absent or negative one, say -5, falls back to the table indexed by venue below.
  int32_t percent = -1;
  if (PushGlobalTable(L, "levelSetting")) {
    const TRawTable t(L, lua_gettop(L), this, str("levelSetting."));
    s.mTutorial = t.Has("tutorial", LUA_TTABLE);
    // The field's own initial value is the fallback, so the defaults stay in the struct and an
    // absent key changes nothing.
    s.mReqSitRandomGuest = t.Int("reqSitRandomGuest", s.mReqSitRandomGuest);
    s.mReqSitSameGuest = t.Int("reqSitSameGuest", s.mReqSitSameGuest);
    s.mNegativeReq = t.Int("negativeReq", s.mNegativeReq);
    s.mMode = t.String("mode");
    // Exactly "endless": the comparison keeps the letter case.
    s.mArcade = s.mMode == str("endless");
    s.mSlowMusic = t.String("slowMusic");
    s.mFastMusic = t.String("fastMusic");
    s.mFastMusic2 = t.String("fastMusic2");
    s.mRequestAppearTime = t.Int("requestAppearTime", s.mRequestAppearTime);
    s.mSpecialAppearTime = t.Int("specialAppearTime", s.mSpecialAppearTime);
    s.mTotalTime = t.Int("totalTime", s.mTotalTime);
    s.mMatchGameDelay = t.Int("matchGameDelay", s.mMatchGameDelay);
    s.mMatchGameLength = t.Int("matchGameLength", s.mMatchGameLength);
    s.mDisasterDelay = t.Int("disasterDelay", s.mDisasterDelay);
    s.mDisasterChance = t.Int("disasterChance", s.mDisasterChance);
    s.mDisasterType = t.String("disasterType");
    s.mCakeTipDelay = t.Int("cakeTipDelay", s.mCakeTipDelay);
    s.mCakeTipChance = t.Int("cakeTipChance", s.mCakeTipChance);
    s.mSpeakerChance = t.Int("speakerChance", s.mSpeakerChance);
    s.mSeatingDifficultyLevel = t.Int("seatingDifficultyLevel", s.mSeatingDifficultyLevel);
    s.mPatienceBonusTime = t.Int("patienceBonusTime", s.mPatienceBonusTime);
    s.mPatiencePenaltyTime = t.Int("patiencePenaltyTime", s.mPatiencePenaltyTime);
    s.mMusicRequestTime = t.Int("musicRequestTime", s.mMusicRequestTime);
    s.mDrinkRequestTime = t.Int("drinkRequestTime", s.mDrinkRequestTime);
    s.mMatchRequestTime = t.Int("matchRequestTime", s.mMatchRequestTime);
    s.mCoffeeRequestTime = t.Int("coffeeRequestTime", s.mCoffeeRequestTime);
    s.mTissueRequestTime = t.Int("tissueRequestTime", s.mTissueRequestTime);
    s.mRowdyRequestTime = t.Int("rowdyRequestTime", s.mRowdyRequestTime);
    s.mLastRequest = t.Int("lastRequest", s.mLastRequest);
    s.mFavorAppearTime = t.Int("favorAppearTime", s.mFavorAppearTime);
    s.mBlaster = t.Int("blaster", 0) != 0;
    // This flag needs exactly 1, whereas blaster above is on for any non-zero integer: a 2 turns
    // on blaster but not this.
    s.mGuestsFavors = t.Int("guestsFavors", 0) == 1;
    // Tested first because String would replace the struct's default with an empty text when the
    // key is absent.
    if (t.Has("needMatchBeforeDance", LUA_TSTRING)) s.mNeedMatchBeforeDance = t.String("needMatchBeforeDance");
    percent = t.Int("guestRequestTablePercent", -1);
    s.mHighScore = t.Int("highScore", s.mHighScore);
    s.mPassScore = t.Int("passScore", s.mPassScore);
    s.mMaxCoupleHappiness = t.Int("maxCoupleHappiness", s.mMaxCoupleHappiness);
    s.mWaitressMaxQueue = t.Int("waitressMaxQueue", s.mWaitressMaxQueue);
    s.mChairImage = t.String("chair_image");
    lua_pop(L, 1);
  } else {
    jxWriteDbg(str::getFormatted("TLevelFileReader: %s has no table levelSetting; the level takes its defaults",
                                 jxLogExcerpt(mFile)));
  }
  if (percent < 0) {
    percent = 0;
    if (PushGlobalTable(L, "guestRequestTablePercent")) {
      // The venue is used directly as the Lua index, so venue 3 reads element 3.
      lua_rawgeti(L, -1, mVenue);
      // A chance below nothing is no chance: the level reads the percent as
      // 0 or more.
      if (lua_type(L, -1) == LUA_TNUMBER) {
        const str key = str::getFormatted("guestRequestTablePercent[%d]", mVenue);
        percent = std::max(0, Integer(lua_tonumber(L, -1), 0, key));
      }
      lua_pop(L, 2);
    }
  }
  s.mGuestRequestTablePercent = percent;
  return s;
}

std::vector<std::vector<str>> TLevelFileReader::ReadCharImages(lua_State* L) const {
  std::vector<std::vector<str>> rows;
  if (!PushGlobalTable(L, "charImg")) {
    jxWriteDbg(
        str::getFormatted("TLevelFileReader: %s has no table charImg; guests load without images", jxLogExcerpt(mFile)));
    return rows;
  }
  const TRawTable t(L, lua_gettop(L));
  size_t ignoredRows = 0, ignoredNames = 0;
  // The first entry that is not a table ends the list, and PushIndex has then already popped it,
  // so one pop remains for charImg itself.
  for (int i = 1; t.PushIndex(i, LUA_TTABLE); ++i) {
    if (rows.size() < SLevelFile::kMaxCharRows) {
      // A row is added before its names are read and stays even when empty, so later rows keep the
      // number their guest type refers to.
      rows.emplace_back();
      ignoredNames += ReadNames(L, SLevelFile::kMaxCharNames, rows.back());
    } else {
      ++ignoredRows;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  if (ignoredRows || ignoredNames)
    jxWriteDbg(str::getFormatted(
        "TLevelFileReader: %s: charImg holds at most %d rows of %d names; %d rows and %d names beyond are ignored",
        jxLogExcerpt(mFile), static_cast<int>(SLevelFile::kMaxCharRows), static_cast<int>(SLevelFile::kMaxCharNames),
        static_cast<int>(ignoredRows), static_cast<int>(ignoredNames)));
  return rows;
}

// Tables are read before guests, because a guest's wish may name a table and is checked against
// the tables that were accepted. Entries are stored in file order, but a refused one leaves no
// gap, so positions in the result can differ from those in the file.
SLevelGameObject TLevelFileReader::ReadGameObject(lua_State* L,
                                                  const std::vector<std::vector<str>>& charImages) const {
  SLevelGameObject objects;
  if (!PushGlobalTable(L, "gameObject")) return objects;
  objects.mPresent = true;
  const TRawTable g(L, lua_gettop(L));

  if (g.Push("availableTables", LUA_TTABLE)) {
    const TRawTable list(L, lua_gettop(L));
    for (int i = 1; list.PushIndex(i, LUA_TTABLE); ++i) {
      const TRawTable t(L, lua_gettop(L), this, str::getFormatted("availableTables[%d].", i));
      SLevelTableEntry table;
      table.mTableId = t.Int("tableID", 0);
      table.mNumChairs = t.Int("numChairs", 0);
      // Each coordinate is checked, so that each refused key has its line.
      const str where = str::getFormatted("availableTables[%d].", i);
      const bool xPlaced = t.Float("x", 0.0f, -kMaxPosition, kMaxPosition, mFile, where, table.mX);
      const bool yPlaced = t.Float("y", 0.0f, -kMaxPosition, kMaxPosition, mFile, where, table.mY);
      // An absent coordinate is 0 and counts as placed; a refused one does not, though both leave
      // 0 in the field.
      const bool placed = xPlaced && yPlaced;
      table.mTableImage = t.String("tableImage");
      table.mMarkImage = t.String("markImage");
      const str colour = t.String("color");
      // Only the first letter counts, in either case, so "blue" and "B" both set it and an absent
      // colour does not.
      table.mBlue = !colour.empty() && (colour.get_utf8()[0] == 'b' || colour.get_utf8()[0] == 'B');
      const bool bridal = t.Int("bridalTable", 0) == 1;
      // What is needed of the entry has been copied by now, so it is popped ahead of the checks;
      // both continue statements then leave the stack level.
      lua_pop(L, 1);
      // A table placed nowhere a player could reach is no table.
      if (!placed) continue;
      if (table.mNumChairs < 1 || table.mNumChairs > kMaxChairs) {
        jxWriteDbg(str::getFormatted("TLevelFileReader: %s: table entry %d has %d chairs (1 to %d); refused",
                                     jxLogExcerpt(mFile), i, static_cast<int>(table.mNumChairs),
                                     static_cast<int>(kMaxChairs)));
        continue;
      }
      // The first accepted bridal table wins. mBridalTable counts accepted tables: if entry 1 is
      // refused and entry 2 is bridal, it becomes 0. A later bridal entry is kept as an ordinary
      // table.
      if (bridal && objects.mBridalTable < 0) {
        table.mBridal = true;
        objects.mBridalTable = static_cast<int32_t>(objects.mTables.size());
      }
      objects.mTables.push_back(table);
    }
    lua_pop(L, 1);
  }

  objects.mHasCoupleData = g.Has("coupleData", LUA_TTABLE);

  if (g.Push("guestList", LUA_TTABLE)) {
    const TRawTable list(L, lua_gettop(L));
    const int32_t tables = static_cast<int32_t>(objects.mTables.size());
    for (int i = 1; list.PushIndex(i, LUA_TTABLE); ++i) {
      if (i > kMaxGuests) {
        lua_pop(L, 1);
        // The entry just popped is the first surplus one, so the count starts at 1; three surplus
        // entries end with beyond at 3. The loop bound keeps i + beyond from overflowing an int.
        int beyond = 1;
        while (beyond < std::numeric_limits<int>::max() - i && list.PushIndex(i + beyond, LUA_TTABLE)) {
          lua_pop(L, 1);
          ++beyond;
        }
        jxWriteDbg(str::getFormatted("TLevelFileReader: %s: guestList names %d guests; a level takes at most %d, "
                                     "the %d beyond are ignored",
                                     jxLogExcerpt(mFile), kMaxGuests + beyond, static_cast<int>(kMaxGuests), beyond));
        break;
      }
      const str where = str::getFormatted("guestList[%d].", i);
      const TRawTable t(L, lua_gettop(L), this, where);
      SLevelGuestEntry guest;
      guest.mType = t.Int("type", 0);
      // An absent type is 0 and passes. A type out of range drops the guest, while a type in range
      // without images keeps the guest with mHasImages false.
      if (guest.mType < 0 || guest.mType > kHighestGuestType) {
        jxWriteDbg(str::getFormatted("TLevelFileReader: %s: guest entry %d has type %d (0 to %d); skipped",
                                     jxLogExcerpt(mFile), i, static_cast<int>(guest.mType),
                                     static_cast<int>(kHighestGuestType)));
        lua_pop(L, 1);
        continue;
      }
      guest.mComment = t.String("comment");
      guest.mTolerance = t.Int("tolerance", 0);
      guest.mWaitBeforeSit = t.Int("waitBeforeSit", guest.mWaitBeforeSit);
      guest.mWaitBeforeGift = t.Int("waitBeforeGift", guest.mWaitBeforeGift);
      guest.mWaitBeforeAppetizer = t.Int("waitBeforeAppetizer", guest.mWaitBeforeAppetizer);
      guest.mWaitBeforeDinner = t.Int("waitBeforeDinner", guest.mWaitBeforeDinner);
      guest.mWaitBeforeCake = t.Int("waitBeforeCake", guest.mWaitBeforeCake);
      // Read as a plain number, so a fraction such as 0.5 also turns the warning on.
      guest.mWarning = t.Number("waitForWarning", 0.0) != 0.0;
      guest.mPercentRequestMusic = t.Int("percentRequestMusic", 0);
      guest.mPercentRequestDrink = t.Int("percentRequestDrink", 0);
      guest.mPercentRequestResit = t.Int("percentRequestResit", 0);
      guest.mPercentRequestCoffee = t.Int("percentRequestCoffee", 0);
      guest.mPercentRequestTissue = t.Int("percentRequestTissue", 0);
      guest.mPercentRequestRowdy = t.Int("percentRequestRowdy", 0);
      guest.mMatchType = t.Int("matchType", -1);
      if (t.Push("likes", LUA_TTABLE)) {
        guest.mLikes = ReadAllNumbers(L, *this, where + "likes");
        lua_pop(L, 1);
      }
      if (t.Push("dislikes", LUA_TTABLE)) {
        guest.mDislikes = ReadAllNumbers(L, *this, where + "dislikes");
        lua_pop(L, 1);
      }
      lua_pop(L, 1);

      if (!HasNames(charImages, guest.mType)) {
        guest.mHasImages = false;
        jxWriteDbg(str::getFormatted("TLevelFileReader: %s: charImg gives no images for type %d of guest entry %d",
                                     jxLogExcerpt(mFile), static_cast<int>(guest.mType), i));
      }
      // A wish about a type row or a table element that is not there
      // becomes no wish: the level would index past its arrays.
      const int32_t mt = guest.mMatchType;
      bool missing = false;
      // From 20 to 99 a wish names type row mt - 20, from 100 to 149 table mt - 100, and from 150
      // table mt - 150. With 3 tables, 102 and 152 both name the last one, while 103 is missing.
      // Values from 0 to 19 name neither and are kept.
      if (mt >= 20 && mt < 100)
        missing = !HasNames(charImages, mt - 20);
      else if (mt >= 100)
        missing = (mt < 150 ? mt - 100 : mt - 150) >= tables;
      if (missing) {
        jxWriteDbg(str::getFormatted("TLevelFileReader: %s: guest entry %d wishes %d, which names no %s; no wish",
                                     jxLogExcerpt(mFile), i, static_cast<int>(mt), mt < 100 ? "type row" : "table"));
        guest.mMatchType = -1;
      } else if (mt < 0) {
        // Any other negative number becomes -1 without a log line, so -1 is the single mark for no
        // wish.
        guest.mMatchType = -1;
      }
      objects.mGuests.push_back(std::move(guest));
    }
    lua_pop(L, 1);
  }

  if (g.Push("reseatingList", LUA_TTABLE)) {
    const int list = lua_gettop(L);
    for (int i = 1;; ++i) {
      lua_rawgeti(L, list, i);
      const bool number = lua_type(L, -1) == LUA_TNUMBER;
      const int32_t time =
          number ? Integer(lua_tonumber(L, -1), 0, str::getFormatted("reseatingList[%d]", i)) : 0;
      lua_pop(L, 1);
      // The list ends at the first entry that is not a number or at -1000: {30, 60, -1000, 90}
      // gives 30 and 60.
      if (!number || time == -1000) break;
      objects.mReseatingList.push_back(time);
    }
    lua_pop(L, 1);
    // An even length lets the values be taken in twos: 10, 20, 30 is cut to 10, 20.
    if (objects.mReseatingList.size() % 2 != 0) {
      jxWriteDbg(str::getFormatted(
          "TLevelFileReader: %s: reseatingList holds %d times, not pairs; the last one (%d) is dropped",
          jxLogExcerpt(mFile), static_cast<int>(objects.mReseatingList.size()),
          static_cast<int>(objects.mReseatingList.back())));
      objects.mReseatingList.pop_back();
    }
  }

  if (g.Push("briselEvents", LUA_TTABLE)) {
    const TRawTable list(L, lua_gettop(L));
    for (int i = 1; list.PushIndex(i, LUA_TTABLE); ++i) {
      const str where = str::getFormatted("briselEvents[%d].", i);
      const TRawTable t(L, lua_gettop(L), this, where);
      SLevelEventEntry event;
      event.mEffectsPath = t.String("effectsPath");
      const bool xPlaced = t.Float("x", 0.0f, -kMaxPosition, kMaxPosition, mFile, where, event.mX);
      const bool yPlaced = t.Float("y", 0.0f, -kMaxPosition, kMaxPosition, mFile, where, event.mY);
      const bool placed = xPlaced && yPlaced;
      event.mDelay = t.Int("delay", 0);
      // An event with a refused coordinate is left out; Float has already logged the reason.
      if (placed) objects.mEvents.push_back(event);
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return objects;
}

SLevelFile TLevelFileReader::Read(lua_State* L) const {
  SLevelFile level;
  if (!L) return level;
  const int height = lua_gettop(L);
  // The deepest read, a guest's likes, holds six values at once: gameObject, guestList, the entry,
  // likes, and the key and value of lua_next.
  lua_checkstack(L, 16);
  level.mCharImages = ReadCharImages(L);
  level.mBasic = ReadBasicSetting(L);
  level.mSetting = ReadLevelSetting(L);

  // The per-row strings the level keeps in fixed arrays.
  const auto readList = [&](const char* name, size_t limit, std::vector<str>& out) {
    if (!PushGlobalTable(L, name)) {
      jxWriteDbg(str::getFormatted("TLevelFileReader: %s has no table %s; read as empty", jxLogExcerpt(mFile), name));
      return;
    }
    const size_t ignored = ReadNames(L, limit, out);
    lua_pop(L, 1);
    if (ignored)
      jxWriteDbg(str::getFormatted("TLevelFileReader: %s: %s holds at most %d names; %d beyond are ignored",
                                   jxLogExcerpt(mFile), name, static_cast<int>(limit), static_cast<int>(ignored)));
  };
  readList("guestHighlightImages", SLevelFile::kMaxHighlightImages, level.mGuestHighlightImages);
  readList("headIcon", SLevelFile::kMaxHeadIcons, level.mHeadIcons);
  const auto required = [&](const char* name) {
    if (PushGlobalTable(L, name)) {
      lua_pop(L, 1);
      return true;
    }
    jxWriteDbg(str::getFormatted("TLevelFileReader: %s has no table %s; read as empty", jxLogExcerpt(mFile), name));
    return false;
  };
  level.mHasCharImgFrameNum = required("charImgFrameNum");
  level.mHasCharImgClickArea = required("charImgClickArea");

  const auto globalInt = [&](const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool number = lua_type(L, -1) == LUA_TNUMBER;
    const double value = number ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    // A missing global, one of another type and NaN all give 0.
    return number ? Integer(value, 0, str(name)) : 0;
  };
  level.mNumMoodBoosts = globalInt("numMoodBoosts");
  level.mUseWineTable = globalInt("useWineTable") > 0;
  level.mUseRequestResit = globalInt("useRequestResit");

  level.mObjects = ReadGameObject(L, level.mCharImages);
  // Restores the height the caller had, even if a helper above left something behind.
  lua_settop(L, height);
  return level;
}

bool TLevelFileReader::Load(TScript& script, SLevelFile& out) const {
  // The host logs a Lua error with the file, the line and a traceback.
  const bool ran = script.RunScript(mFile);
  if (!ran)
    jxWriteDbg(str::getFormatted("TLevelFileReader: %s did not run to its end; the level reads what it defined",
                                 jxLogExcerpt(mFile)));
  // Runs after a failure as well: globals set before the error remain in the state and are taken.
  // out is overwritten either way, and the return value tells whether the script finished.
  out = Read(script.GetState());
  return ran;
}
