// Every effect script the game can start is in the sample content and runs:
// the names are gathered from the code (each string literal of the game's
// and the engine's sources that names a script under "fx/", a venue's
// number put in place of a "%d") and from the content's own scripts (a
// level's scripted events name theirs), not from a list kept by hand, so a
// script the code starts and the content lacks fails here. Each one,
// started in a level of the sample on the phone at a point on the screen,
// adds its effects without a log line and changes what is drawn: a person
// sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "game/support/level_play_fixture.h"
#include "gameplay/fx/effectsmanager.h"
#include "gameplay/gamelevel.h"

namespace {

using namespace CV52;

// The venues whose number a "%d" in a script's name stands for.
constexpr int kNamedEffectsVenues = 15;

std::string NamedEffectsRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The string literals of a C++ source, its comments left out (a raw
// string is read to its own end).
std::vector<std::string> CppStringLiterals(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'))) {
      const size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string end = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t close = text.find(end, open + 1);
      if (close == std::string::npos) break;
      out.push_back(text.substr(open + 1, close - open - 1));
      i = close + end.size();
    } else if (c == '"' || c == '\'') {
      std::string literal;
      size_t j = i + 1;
      while (j < n && text[j] != c) {
        if (text[j] == '\\' && j + 1 < n) ++j;
        literal += text[j++];
      }
      if (c == '"') out.push_back(literal);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// A Lua file's text with its comments left out.
std::string LuaWithoutComments(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 4, "--[[") == 0) {
      const size_t close = text.find("]]", i + 4);
      i = close == std::string::npos ? text.size() : close + 2;
    } else if (text.compare(i, 2, "--") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) i = text.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Each effect script's name with the first place it was found.
using TNamedEffects = std::map<std::string, std::string>;

void NamedEffectsAdd(TNamedEffects& names, const std::string& name, const std::string& where) {
  if (name.find("%d") == std::string::npos) {
    names.emplace(name, where);
    return;
  }
  for (int venue = 1; venue <= kNamedEffectsVenues; ++venue) {
    std::string one = name;
    one.replace(one.find("%d"), 2, std::to_string(venue));
    names.emplace(one, where);
  }
}

// The effect scripts the code names: in the game (src/), the services
// beside it (mobile/) and the engine (jxlib/src/).
TNamedEffects EffectScriptsNamedInTheCode(const std::filesystem::path& root) {
  static const std::regex kName(R"(^fx/[A-Za-z0-9_%]+\.lua$)");
  TNamedEffects names;
  for (const char* folder : {"src", "mobile", "jxlib/src"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string where = std::filesystem::relative(entry.path(), root).string();
      for (const std::string& literal : CppStringLiterals(NamedEffectsRead(entry.path())))
        if (std::regex_match(literal, kName)) NamedEffectsAdd(names, literal, where);
    }
  }
  return names;
}

// The effect scripts the content's scripts name (the effect scripts
// themselves name particle scripts, which are no effect scripts).
TNamedEffects EffectScriptsNamedInTheContent(const std::filesystem::path& assets) {
  static const std::regex kName(R"(["'](fx/[A-Za-z0-9_]+\.lua)["'])");
  TNamedEffects names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".lua") continue;
    const std::string relative = std::filesystem::relative(entry.path(), assets).generic_string();
    if (relative.rfind("fx/", 0) == 0) continue;
    const std::string text = LuaWithoutComments(NamedEffectsRead(entry.path()));
    for (std::sregex_iterator it(text.begin(), text.end(), kName), end; it != end; ++it)
      NamedEffectsAdd(names, (*it)[1].str(), "content/assets/" + relative);
  }
  return names;
}

class NamedEffects : public leveltest::LevelPlayTest {
 protected:
  // How many pixels differ, by more than a shade, between two frames.
  static int Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int changed = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
      int far = 0;
      for (size_t k = 0; k < 3; ++k) far = std::max(far, std::abs(int{a[i + k]} - int{b[i + k]}));
      changed += far >= 8;
    }
    return changed;
  }
};

// The gathering itself: C++ comments and Lua comments name nothing, a
// "%d" stands for each venue, and a raw string is one literal.
TEST(NamedEffectsScan, LiteralsOutsideCommentsAndEachVenuesName) {
  const std::vector<std::string> literals = CppStringLiterals(
      "// \"fx/comment.lua\"\n/* \"fx/block.lua\" */ f(\"fx/one.lua\"); g('\"'); h(R\"x(a \"b\" c)x\"); "
      "k(\"say \\\"fx/two.lua\\\"\");");
  EXPECT_EQ(literals, (std::vector<std::string>{"fx/one.lua", "a \"b\" c", "say \"fx/two.lua\""}));
  EXPECT_EQ(LuaWithoutComments("a = 'x' -- 'fx/no.lua'\n--[[ \"fx/no.lua\" ]] b = 1"), "a = 'x' \n b = 1");
  TNamedEffects names;
  NamedEffectsAdd(names, "fx/fx_end_%d.lua", "here");
  EXPECT_EQ(names.size(), static_cast<size_t>(kNamedEffectsVenues));
  EXPECT_EQ(names.count("fx/fx_end_1.lua"), 1u);
  EXPECT_EQ(names.count("fx/fx_end_15.lua"), 1u);
}

TEST_F(NamedEffects, EveryEffectScriptTheCodeOrTheContentNamesIsThereRunsAndShows) {
  const std::filesystem::path assets = leveltest::SampleContentDir() / "assets";
  TNamedEffects names = EffectScriptsNamedInTheCode(leveltest::SampleContentDir().parent_path());
  for (const auto& [name, where] : EffectScriptsNamedInTheContent(assets)) names.emplace(name, where);
  // The scan finds what the level starts, the blaster's and the chef's
  // table fire's among them.
  ASSERT_GT(names.size(), 60u);
  for (const char* known : {"fx/fx_brisel_boost_meter.lua", "fx/fx_chef_table_fire.lua", "fx/fx_steam.lua",
                            "fx/fx_end_of_level_15_fullscreen.lua", "fx/pfx_confetti_small.lua"})
    EXPECT_EQ(names.count(known), 1u) << known;

  TGameLevel* level = PlayLevel(1, 0);
  ASSERT_NE(level, nullptr);
  level->mGuestCount = 1000;  // it keeps playing
  TSpecialEffectsManager& effects = level->GetEffects();
  effects.Clear();
  Draw();
  const std::vector<uint8_t> before = ReadFrame();
  for (const auto& [name, where] : names) {
    SCOPED_TRACE(name + " (named in " + where + ")");
    EXPECT_TRUE(std::filesystem::is_regular_file(assets / name)) << "not in the content";
    TDbgCapture log;
    SSpecialEffectScriptParams params;
    params.mPos = TVec2(static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 2));
    params.mDest = TVec2(static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 4));
    params.mVelocity = 50;
    params.mRotationSpeed = 0;
    params.mText = str("+100");
    effects.AddSpecialEffectScript(str(name.c_str()), &params);
    EXPECT_GT(effects.GetCount(), 0u) << "no effect added";
    // Seen at some time of its first second: a flash lasts a quarter of a
    // second, confetti falls in from above the screen.
    int most = 0;
    for (int k = 0; k < 20 && most <= 20; ++k) {
      effects.Update(0.05f);
      if (k % 3 != 0) continue;
      Draw();
      most = std::max(most, Changed(before, ReadFrame()));
    }
    EXPECT_GT(most, 20) << "nothing drawn in its first second";
    for (const std::string& line : log.Lines()) ADD_FAILURE() << line;
    effects.Clear();
  }
}

}  // namespace
