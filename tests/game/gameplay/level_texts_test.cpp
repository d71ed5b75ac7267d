// The texts of every level of the story, 1.1 to 15.10, as shipped, against
// what the level holds: each clue of the invitation names the right pick of
// its row of the planning script the level runs (and no other pick), and
// every number a text of the level states (the couple's names, the clues,
// the planner's note, the introduction, the level-end texts and, for a
// level with a tutorial, the texts its steps show) matches the level file as
// the game reads it: the guests and the tables it brings, the mood boosts
// it adds to the level before, the chair its tutorial lets the first guest
// take, its own number. A number this test cannot check is a failure, so
// that a text cannot state one unchecked. (The goals the invitation and the
// status panel show are no text: the game writes the level file's own.)
// The notes also teach each new thing where a wedding first brings it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/platform.h"
#include "core/stringtable.h"
#include "game/support/level_harness.h"
#include "game/support/planning_picks.h"
#include "gameplay/gamelevel.h"
#include "gameplay/levelfilereader.h"
#include "gameplay/tutorialmanager.h"

namespace {

using namespace CV52;
using leveltest::LevelHarness;

// What a level's texts may count, read from its level file.
struct SLevelTextsFacts {
  int guests = 0;  // wedding crashers apart
  int tables = 0;  // guest tables, the head table apart
  int boosts = 0;
  bool blaster = false;
};

// The words of a text, lower case: runs of letters, and runs of digits with
// the dots between them ("1.10" is one word).
std::vector<std::string> LevelTextsWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool digits = false;
  const auto flush = [&] {
    if (!word.empty() && word.back() == '.') word.pop_back();
    if (!word.empty()) words.push_back(word);
    word.clear();
    digits = false;
  };
  for (const char raw : text) {
    const unsigned char c = static_cast<unsigned char>(raw);
    if (std::isalpha(c)) {
      if (digits) flush();
      word += static_cast<char>(std::tolower(c));
    } else if (std::isdigit(c)) {
      if (!digits) flush();
      word += raw;
      digits = true;
    } else if (raw == '.' && digits) {
      word += raw;
    } else {
      flush();
    }
  }
  flush();
  return words;
}

const std::map<std::string, int>& LevelTextsCardinals() {
  static const std::map<std::string, int> words = {
      {"one", 1},     {"two", 2},       {"three", 3},     {"four", 4},     {"five", 5},      {"six", 6},
      {"seven", 7},   {"eight", 8},     {"nine", 9},      {"ten", 10},     {"eleven", 11},   {"twelve", 12},
      {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18},
      {"nineteen", 19}, {"twenty", 20}};
  return words;
}
const std::map<std::string, int>& LevelTextsOrdinals() {
  static const std::map<std::string, int> words = {
      {"first", 1},        {"second", 2},       {"third", 3},       {"fourth", 4},       {"fifth", 5},
      {"sixth", 6},        {"seventh", 7},      {"eighth", 8},      {"ninth", 9},        {"tenth", 10},
      {"eleventh", 11},    {"twelfth", 12},     {"thirteenth", 13}, {"fourteenth", 14},  {"fifteenth", 15},
      {"sixteenth", 16},   {"seventeenth", 17}, {"eighteenth", 18}, {"nineteenth", 19},  {"twentieth", 20}};
  return words;
}

// Each number `text` states, checked against the level: one line a number
// that does not match or that no rule below can check.
std::vector<std::string> LevelTextsNumberFaults(const std::string& text, const std::string& key,
                                                const SLevelTextsFacts& level, const SLevelTextsFacts* before,
                                                std::optional<int> tutorialChair) {
  const std::vector<std::string> w = LevelTextsWords(text);
  const auto at = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
  std::vector<std::string> faults;
  const auto expect = [&](const std::string& claim, int stated, int holds) {
    if (stated != holds)
      faults.push_back("\"" + text + "\" states " + std::to_string(stated) + " " + claim + ", the level has " +
                       std::to_string(holds));
  };
  for (size_t i = 0; i < w.size(); ++i) {
    const std::string& word = w[i];
    const bool digits = std::isdigit(static_cast<unsigned char>(word[0])) != 0;
    const auto cardinal = LevelTextsCardinals().find(word);
    const auto ordinal = LevelTextsOrdinals().find(word);
    if (!digits && cardinal == LevelTextsCardinals().end() && ordinal == LevelTextsOrdinals().end()) continue;
    const std::string next = at(i + 1);
    if (digits && word.find('.') != std::string::npos) {
      // "Level 1.2 ...": the level's own number.
      if (i == 0 || w[i - 1] != "level" || word != key)
        faults.push_back("\"" + text + "\" names the level " + word + " in the texts of " + key);
      continue;
    }
    if (ordinal != LevelTextsOrdinals().end()) {
      if (next == "table" && i > 0 && w[i - 1] == "a") {
        // "A third table": the level brings that many tables.
        expect("tables (\"a " + word + " table\")", ordinal->second, level.tables);
      } else if (next == "chair" && tutorialChair) {
        // The chair the tutorial lets the first guest take, counted from 0.
        expect("as the tutorial's chair", ordinal->second, *tutorialChair + 1);
      } else {
        faults.push_back("\"" + text + "\" states \"" + word + " " + next + "\", which this test cannot check");
      }
      continue;
    }
    const int value = digits ? std::stoi(word) : cardinal->second;
    if (next == "guest" || next == "guests") {
      expect("guests", value, level.guests);
    } else if (next == "table" || next == "tables") {
      expect("tables", value, level.tables);
    } else if (next == "more" && at(i + 2) == "mood" && at(i + 3).rfind("boost", 0) == 0) {
      if (before)
        expect("more mood boosts than the level before", value, level.boosts - before->boosts);
      else
        faults.push_back("\"" + text + "\" counts mood boosts more than a level before the first");
    } else {
      faults.push_back("\"" + text + "\" states \"" + word + " " + next + "\", which this test cannot check");
    }
  }
  return faults;
}

// A planning script's picks, in rows of three (appetizer, cake, flowers).
using leveltest::SPlanningPick;

// The words of a row's caption that no other caption of its row has: the
// words that tell the pick from the others.
std::set<std::string> LevelTextsOwnWords(const std::vector<SPlanningPick>& row, size_t entry) {
  std::set<std::string> own;
  for (const std::string& word : LevelTextsWords(row[entry].caption)) {
    bool shared = false;
    for (size_t e = 0; e < row.size(); ++e) {
      if (e == entry) continue;
      const std::vector<std::string> other = LevelTextsWords(row[e].caption);
      shared = shared || std::find(other.begin(), other.end(), word) != other.end();
    }
    if (!shared) own.insert(word);
  }
  return own;
}

class LevelTexts : public LevelHarness {
 protected:
  LevelTexts() { mOptions.quickLevels = false; }

  // The string table's text of `id`; "#####" when it has none (asked
  // first, so that a text a level may lack writes no line).
  std::string Text(const std::string& id) {
    TStringTable* strings = TPlatform::GetInstance()->GetStringTable();
    if (!strings || !strings->Has(str(id.c_str()))) return "#####";
    return strings->GetString(str(id.c_str())).get_utf8();
  }

  // The level file of `key` read as the game reads it; its facts.
  SLevelTextsFacts Facts(int venue, const std::string& key) {
    SLevelFile file;
    const std::string name = "scripts/game" + key + ".lua";
    EXPECT_TRUE(TLevelFileReader(str(name.c_str()), venue).Load(*mScript, file)) << name;
    SLevelTextsFacts facts;
    for (const SLevelGuestEntry& g : file.mObjects.mGuests) facts.guests += g.mType != 19 && g.mType != 20;
    for (const SLevelTableEntry& t : file.mObjects.mTables) facts.tables += !t.mBridal;
    facts.boosts = file.mNumMoodBoosts;
    facts.blaster = file.mSetting.mBlaster;
    return facts;
  }

  // The picks of the planning script the level runs: three rows.
  std::vector<std::vector<SPlanningPick>> Picks(const std::string& key) {
    EXPECT_TRUE(RunLua(leveltest::LevelPlanningPicksLua(key))) << key;
    return leveltest::ParsePlanningPicks(Eval(leveltest::kPlanningPicksGlobal), key);
  }

  // The texts the steps of the level's tutorial show, each with the chair
  // (from 0) the first guest may take while it shows, if one: each step's
  // action run with every Lua global of the tutorial manager stood in for,
  // the calls that show a text and that restrict the seating recorded. The
  // steps run as the tutorial goes, from "start" on through each step's
  // first trigger, then the side steps, each from no restriction.
  std::vector<std::pair<std::string, std::optional<int>>> TutorialTexts() {
    std::string names;
    for (const char* name : TTutorialManager::kLuaGlobals)
      names += std::string(names.empty() ? "'" : ", '") + name + "'";
    EXPECT_TRUE(RunLua(
        "gLevelTextsShown = {} "
        "local steps = rawget(_G, 'TutorialSteps') "
        "if type(steps) == 'table' then "
        "  local names = { " + names + " } "
        "  local chair = -1 "
        "  local shows = function(x, y, id) table.insert(gLevelTextsShown, tostring(id) .. '|' .. chair) end "
        "  local stand = { TextBox = shows, TextBoxWithDelay = shows, "
        "    RestrictSeatingToSpecificChairAndTableNumbers = function(c) chair = c end, "
        "    RestrictSeatingToSpecificChairNumber = function(c) chair = c end, "
        "    TurnOffRestrictedSeating = function() chair = -1 end } "
        "  local order, seen, name = {}, {}, 'start' "
        "  while type(steps[name]) == 'table' and not seen[name] do "
        "    seen[name] = true order[#order + 1] = name "
        "    local triggers = steps[name].triggers "
        "    name = type(triggers) == 'table' and type(triggers[1]) == 'table' and triggers[1].next or nil "
        "  end "
        "  local side = {} "
        "  for n in pairs(steps) do if not seen[n] then side[#side + 1] = tostring(n) end end "
        "  table.sort(side) "
        "  local kept = {} "
        "  for i, global in ipairs(names) do "
        "    kept[i] = rawget(_G, global) rawset(_G, global, stand[global] or function() end) "
        "  end "
        "  for i, step in ipairs(order) do pcall(steps[step].action) end "
        "  for i, step in ipairs(side) do chair = -1 pcall(steps[step].action) end "
        "  for i, global in ipairs(names) do rawset(_G, global, kept[i]) end "
        "end "
        "gLevelTextsShownList = table.concat(gLevelTextsShown, '\\n')"));
    std::vector<std::pair<std::string, std::optional<int>>> shown;
    std::istringstream lines(Eval("gLevelTextsShownList"));
    for (std::string line; std::getline(lines, line);) {
      const size_t bar = line.rfind('|');
      const int chair = std::stoi(line.substr(bar + 1));
      shown.emplace_back(line.substr(0, bar), chair >= 0 ? std::optional<int>(chair) : std::nullopt);
    }
    RunLua("TutorialSteps = nil");
    return shown;
  }
};

TEST_F(LevelTexts, EveryLevelsCluesNameItsRightPicksAndItsTextsCountWhatItHolds) {
  std::optional<SLevelTextsFacts> before;
  int tutorialChairs = 0;
  for (int venue = 1; venue <= 15; ++venue)
    for (int level = 1; level <= 10; ++level) {
      const std::string key = std::to_string(venue) + "." + std::to_string(level);
      SCOPED_TRACE(key);
      RunLua("TutorialSteps = nil");
      const SLevelTextsFacts facts = Facts(venue, key);
      ASSERT_GT(facts.guests, 0);
      ASSERT_GT(facts.tables, 0);

      // The clues: a clue of row r names the right pick of row r, by a
      // word only that pick's caption has in its row, and no other pick of
      // any row.
      const std::vector<std::vector<SPlanningPick>> rows = Picks(key);
      int clues = 0;
      for (size_t r = 0; r < 3; ++r) {
        ASSERT_EQ(rows[r].size(), 3u) << "row " << r;
        ASSERT_EQ(std::count_if(rows[r].begin(), rows[r].end(), [](const SPlanningPick& p) { return p.right; }), 1)
            << "row " << r;
        const std::string id = "clue_" + key + "_" + std::to_string(r);
        const std::string clue = Text(id);
        ASSERT_NE(clue, "#####") << id;
        if (clue.empty()) continue;
        ++clues;
        const std::vector<std::string> words = LevelTextsWords(clue);
        std::vector<std::string> named;
        for (size_t row = 0; row < 3; ++row)
          for (size_t e = 0; e < 3; ++e)
            for (const std::string& own : LevelTextsOwnWords(rows[row], e))
              if (std::find(words.begin(), words.end(), own) != words.end()) {
                named.push_back(rows[row][e].caption);
                break;
              }
        const auto right =
            std::find_if(rows[r].begin(), rows[r].end(), [](const SPlanningPick& p) { return p.right; });
        EXPECT_EQ(named, std::vector<std::string>{right->caption}) << id << " \"" << clue << "\"";
      }
      EXPECT_GT(clues, 0) << "a level without a clue";

      // Every text of the level and the numbers it states: those named by
      // the level's number, the introduction's and the tutorial's hint box
      // every level shares, and its tutorial's.
      std::vector<std::pair<std::string, std::optional<int>>> texts;
      for (const std::string& id : {"coupleName_" + key, "noteText" + key, "winText" + key, "loseText" + key,
                                    "winTextPemma" + key, std::string("levelIntroText"), std::string("tutorialIntro")})
        texts.emplace_back(id, std::nullopt);
      for (int r = 0; r < 3; ++r) texts.emplace_back("clue_" + key + "_" + std::to_string(r), std::nullopt);
      for (const auto& shown : TutorialTexts()) {
        texts.push_back(shown);
        tutorialChairs += shown.second.has_value();
      }
      for (const auto& [id, chair] : texts) {
        const std::string text = Text(id);
        if (text == "#####") {
          EXPECT_EQ(id, "winTextPemma" + key) << "a text the level shows is missing";
          continue;
        }
        for (const std::string& fault : LevelTextsNumberFaults(text, key, facts, before ? &*before : nullptr, chair))
          ADD_FAILURE() << key << " " << id << ": " << fault;
      }
      before = facts;
    }
  EXPECT_GT(tutorialChairs, 0) << "no tutorial's text showed while it kept the first guest to one chair";
}

// What costs points in the first level before a player has seen it is told
// by the first level's note, which its planner says as the level starts: a
// seated guest waiting for its gift shows no balloon (the gift on its table
// is the sign), and a tapped gift is only picked up: the server carries it
// until the couple's table is tapped too, so one sentence tells both taps,
// the gift first, then the couple's table; the bride fumes once the couple's
// patience is used up, and a sentence tells to tap her "!".
// One way a sentence says a thing: phrases in this order, each found after
// the one before (a phrase of several words is found whole).
using TLevelTextsWay = std::vector<std::vector<std::string>>;

// A note's sentences. A question runs on into its answer, and a mark in
// quotes ("!") is named, not an end.
std::vector<std::string> LevelTextsSentences(const std::string& note) {
  std::vector<std::string> sentences(1);
  for (size_t i = 0; i < note.size(); ++i) {
    sentences.back() += note[i];
    const bool ends = note[i] == '.' || note[i] == '!';
    const bool quoted = i > 0 && i + 1 < note.size() && note[i - 1] == '"' && note[i + 1] == '"';
    if (ends && !quoted) sentences.emplace_back();
  }
  return sentences;
}

bool LevelTextsInOrder(const std::vector<std::string>& words, const TLevelTextsWay& steps) {
  size_t at = 0;
  for (const auto& phrase : steps) {
    const auto found =
        std::search(words.begin() + static_cast<std::ptrdiff_t>(at), words.end(), phrase.begin(), phrase.end());
    if (found == words.end()) return false;
    at = static_cast<size_t>(found - words.begin()) + phrase.size();
  }
  return true;
}

// Whether one sentence of the note says it one of the ways, holding
// `literal` too.
bool LevelTextsTells(const std::string& note, const std::vector<TLevelTextsWay>& ways, const std::string& literal) {
  const std::vector<std::string> sentences = LevelTextsSentences(note);
  return std::any_of(sentences.begin(), sentences.end(), [&](const std::string& sentence) {
    const std::vector<std::string> words = LevelTextsWords(sentence);
    return sentence.find(literal) != std::string::npos &&
           std::any_of(ways.begin(), ways.end(), [&](const TLevelTextsWay& way) { return LevelTextsInOrder(words, way); });
  });
}

TEST_F(LevelTexts, TheFirstLevelsNoteTellsTheTwoTapsOfAGiftAndTheBridesAlert) {
  const std::string note = Text("noteText1.1");
  ASSERT_NE(note, "#####");
  const struct {
    const char* what;
    std::vector<TLevelTextsWay> ways;  // one of these word orders
    const char* literal;
  } told[] = {
      {"a gift tapped, then the couple's table tapped",
       {{{"tap"}, {"gift"}, {"then"}, {"couple", "s", "table"}},
        {{"tap"}, {"gift"}, {"tap"}, {"couple", "s", "table"}},
        {{"tap"}, {"gifts"}, {"then"}, {"couple", "s", "table"}},
        {{"tap"}, {"gifts"}, {"tap"}, {"couple", "s", "table"}}},
       ""},
      {"the bride's alert, tapped", {{{"bride"}, {"tap"}}, {{"tap"}, {"bride"}}}, "\"!\""},
  };
  for (const auto& t : told) {
    SCOPED_TRACE(t.what);
    EXPECT_TRUE(LevelTextsTells(note, t.ways, t.literal)) << "\"" << note << "\"";
  }
}

// What a wedding of the story brings first is taught by its planner's note
// in words a newcomer follows, so that nobody has to find it by trial: the
// first wedding's courses (a dish on the counter tapped, then its guest;
// taps on a table do nothing), the boost button where it first shows (where
// it is and that it holds the boosts), the confetti blaster where it first
// comes (which thing it is, and that a tap on it full cheers every seated
// guest) and the free boost where it is first offered (at the button the
// arrow marks). Which wedding is first is read from the levels: their files
// and the game's rules for the boost button and the free boost.
TEST_F(LevelTexts, EachNewThingIsTaughtByTheNoteOfTheWeddingThatFirstBringsIt) {
  const struct {
    const char* what;
    std::function<bool(int venue, int level, const SLevelTextsFacts&)> brings;  // level counted from 1
    std::vector<TLevelTextsWay> ways;
  } things[] = {
      {"a course: the dish on the counter tapped, then its guest",
       [](int, int, const SLevelTextsFacts&) { return true; },
       {{{"tap"}, {"dish"}, {"counter"}, {"then"}, {"guest"}}}},
      {"the boost button: where it is and that it holds the boosts",
       [](int venue, int level, const SLevelTextsFacts&) { return TLevelFileReader::BoostButtonsShown(venue, level - 1); },
       {{{"button"}, {"under", "the", "score"}, {"boosts"}}, {{"button"}, {"under", "the", "score"}, {"boost"}}}},
      {"the confetti blaster: which thing it is",
       [](int, int, const SLevelTextsFacts& f) { return f.blaster; },
       {{{"confetti", "blaster"}, {"popper"}}}},
      {"the confetti blaster: a tap on it full cheers every seated guest",
       [](int, int, const SLevelTextsFacts& f) { return f.blaster; },
       {{{"full"}, {"tap"}, {"cheer"}, {"every", "seated", "guest"}}}},
      {"the free boost: taken at the button the arrow marks",
       [](int venue, int level, const SLevelTextsFacts&) { return TGameLevel::FreeBoostLevel(venue, level - 1); },
       {{{"free", "boost"}, {"button"}, {"arrow"}}}},
  };
  std::vector<std::string> first(std::size(things));
  for (int venue = 1; venue <= 15; ++venue)
    for (int level = 1; level <= 10; ++level) {
      const std::string key = std::to_string(venue) + "." + std::to_string(level);
      const SLevelTextsFacts facts = Facts(venue, key);
      for (size_t t = 0; t < std::size(things); ++t)
        if (first[t].empty() && things[t].brings(venue, level, facts)) first[t] = key;
    }
  for (size_t t = 0; t < std::size(things); ++t) {
    SCOPED_TRACE(things[t].what);
    ASSERT_FALSE(first[t].empty()) << "no wedding brings it";
    const std::string note = Text("noteText" + first[t]);
    EXPECT_TRUE(LevelTextsTells(note, things[t].ways, "")) << first[t] << ": \"" << note << "\"";
  }
}

// The rules above on texts of their own: a number that matches passes, one
// that does not or that no rule checks is a fault.
TEST(LevelTextsNumbers, MatchingNumbersPassOthersAndUncheckedOnesAreFaults) {
  const SLevelTextsFacts level{4, 2, 2};
  const SLevelTextsFacts before{5, 2, 1};
  const struct {
    const char* text;
    size_t faults;
  } cases[] = {
      {"Two tables, four guests: seat them!", 0},
      {"Two tables, six guests: seat them!", 1},
      {"4 guests today.", 0},
      {"Level 1.2 is done!", 0},
      {"Level 1.3 is done!", 1},
      {"A second table and the blaster!", 0},
      {"A third table and the blaster!", 1},
      {"One more mood boost for today's crowd.", 0},
      {"Two more mood boosts for today's crowd.", 1},
      {"Drag the guest over the first chair.", 0},
      {"Drag the guest over the second chair.", 1},
      {"Three clues today.", 1},
      {"Serve 12 plates.", 1},
      {"They adore cheese.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LevelTextsNumberFaults(c.text, "1.2", level, &before, 0).size(), c.faults);
  }
  EXPECT_EQ(LevelTextsNumberFaults("One more mood boost.", "1.1", level, nullptr, std::nullopt).size(), 1u);
  EXPECT_EQ(LevelTextsNumberFaults("The first chair.", "1.1", level, nullptr, std::nullopt).size(), 1u);
}

}  // namespace
