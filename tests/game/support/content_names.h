// The pictures, sounds and effect scripts that the code and the sample
// content name by a literal name, gathered from the text of the sources:
// every string literal of the game's, the services' and the engine's C++
// sources (comments left out), and of the content's scripts and JSON files.
// A literal is a name when it lies under one of the content's folders of
// pictures, under "audio/" (a sound) or is an "fx/*.lua" (an effect script,
// or a particle script where an effect script names it); options after a
// "?" are not part of the name. A literal that only starts a name (a
// "%d" in it, a C++ one that ends in "/" or "_", a Lua one joined to what
// follows by "..") is a family, gathered apart, for the test to expand
// over its range.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "frontend/comicwindow.h"

namespace contentnames {

enum class EKind { kPicture, kSound, kEffectScript, kParticleScript };

inline const char* KindName(EKind kind) {
  switch (kind) {
    case EKind::kPicture:
      return "picture";
    case EKind::kSound:
      return "sound";
    case EKind::kEffectScript:
      return "effect script";
    case EKind::kParticleScript:
      return "particle script";
  }
  return "?";
}

// Where a name was first found, and what it names.
struct SNamed {
  std::string mWhere;
  EKind mKind = EKind::kPicture;
};
using TNames = std::map<std::string, SNamed>;
// A family's literal and the first file that holds it.
using TFamilies = std::map<std::string, std::string>;

struct SGathered {
  TNames mNames;
  TFamilies mFamilies;
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The string literals of a C++ source (or a JSON file), its comments left
// out (a raw string is read to its own end).
inline std::vector<std::string> CppStringLiterals(const std::string& text) {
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
inline std::string LuaWithoutComments(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 4, "--[[") == 0) {
      const size_t close = text.find("]]", i + 4);
      i = close == std::string::npos ? text.size() : close + 2;
    } else if (text.compare(i, 2, "--") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos) i = text.size();
    } else if (text[i] == '"' || text[i] == '\'') {
      // A string is copied whole: a "--" inside it starts no comment.
      const char quote = text[i];
      size_t j = i + 1;
      while (j < text.size() && text[j] != quote && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, text.size());
      out.append(text, i, j - i);
      i = j;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// A Lua string literal, and whether ".." joins it to what comes before or
// after it.
struct SLuaLiteral {
  std::string mText;
  bool mJoinedBefore = false;
  bool mJoinedAfter = false;
};

// The string literals of a Lua text without comments.
inline std::vector<SLuaLiteral> LuaStringLiterals(const std::string& text) {
  std::vector<SLuaLiteral> out;
  const auto joined = [&](size_t at, int step) {
    // The two characters next to `at` (after skipping blanks) are "..".
    long i = static_cast<long>(at);
    while (i >= 0 && i < static_cast<long>(text.size()) && std::isspace(static_cast<unsigned char>(text[i])))
      i += step;
    const long j = i + step;
    return i >= 0 && j >= 0 && i < static_cast<long>(text.size()) && j < static_cast<long>(text.size()) &&
           text[i] == '.' && text[j] == '.';
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '"' && c != '\'') {
      ++i;
      continue;
    }
    SLuaLiteral literal;
    size_t j = i + 1;
    while (j < text.size() && text[j] != c && text[j] != '\n') {
      if (text[j] == '\\' && j + 1 < text.size()) ++j;
      literal.mText += text[j++];
    }
    literal.mJoinedBefore = i > 0 && joined(i - 1, -1);
    literal.mJoinedAfter = joined(j + 1, 1);
    out.push_back(literal);
    i = j + 1;
  }
  return out;
}

// The content's folders of pictures.
inline bool IsPictureFolder(const std::string& top) {
  static const char* const kFolders[] = {"characters", "comics", "food", "fx", "images", "mainmenu",
                                         "metamapslide", "objects", "problems", "tables", "ui"};
  return std::any_of(std::begin(kFolders), std::end(kFolders), [&](const char* f) { return top == f; });
}

// What a literal (its options after "?" left out) names, if anything.
inline std::optional<EKind> KindOf(const std::string& name) {
  static const std::regex kPath(R"(^[A-Za-z0-9_%.\-]+(/[A-Za-z0-9_%.\-]*)+$)");
  if (!std::regex_match(name, kPath)) return std::nullopt;
  const std::string top = name.substr(0, name.find('/'));
  const bool lua = name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0;
  if (top == "fx" && lua) return EKind::kEffectScript;
  if (lua) return std::nullopt;
  if (top == "audio") return EKind::kSound;
  if (IsPictureFolder(top)) return EKind::kPicture;
  return std::nullopt;
}

inline std::string WithoutOptions(const std::string& literal) { return literal.substr(0, literal.find('?')); }

// Adds a literal found in `where` as a name or a family.
inline void AddLiteral(SGathered& out, const std::string& literal, bool family, const std::string& where,
                       bool inEffectScript) {
  const std::string name = WithoutOptions(literal);
  std::optional<EKind> kind = KindOf(name);
  if (!kind) return;
  if (*kind == EKind::kEffectScript && inEffectScript) kind = EKind::kParticleScript;
  const char last = name.back();
  if (family || name.find('%') != std::string::npos || last == '/' || last == '_') {
    out.mFamilies.emplace(name, where);
    return;
  }
  out.mNames.emplace(name, SNamed{where, *kind});
}

// The names the code gives: the game (src/), the services beside it
// (mobile/) and the engine (jxlib/src/), under the checkout `root`.
inline SGathered GatherCode(const std::filesystem::path& root) {
  SGathered out;
  for (const char* folder : {"src", "mobile", "jxlib/src"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string where = std::filesystem::relative(entry.path(), root).generic_string();
      for (const std::string& literal : CppStringLiterals(ReadText(entry.path())))
        AddLiteral(out, literal, false, where, false);
    }
  }
  return out;
}

// The names the content's scripts (level files among them) and JSON files
// under `assets` give.
inline SGathered GatherContent(const std::filesystem::path& assets) {
  SGathered out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".lua" && ext != ".json")) continue;
    const std::string relative = std::filesystem::relative(entry.path(), assets).generic_string();
    const std::string where = "content/assets/" + relative;
    if (ext == ".json") {
      for (const std::string& literal : CppStringLiterals(ReadText(entry.path())))
        AddLiteral(out, literal, false, where, false);
      continue;
    }
    const bool effectScript = relative.rfind("fx/", 0) == 0;
    for (const SLuaLiteral& literal : LuaStringLiterals(LuaWithoutComments(ReadText(entry.path()))))
      if (!literal.mJoinedBefore) AddLiteral(out, literal.mText, literal.mJoinedAfter, where, effectScript);
  }
  return out;
}

// Both gatherings in one; the first place found is kept.
inline SGathered GatherAll(const std::filesystem::path& root, const std::filesystem::path& assets) {
  SGathered all = GatherCode(root);
  SGathered content = GatherContent(assets);
  for (auto& [name, named] : content.mNames) all.mNames.emplace(name, named);
  for (auto& [family, where] : content.mFamilies) all.mFamilies.emplace(family, where);
  return all;
}

// Whether the content under `assets` holds the name as the engine looks
// it up: the file itself, or, without an extension, the name with one of
// the engine's extensions of its kind; a sound's extension may be another
// sound's, as the sound look-up tries them all.
inline bool ContentHolds(const std::filesystem::path& assets, const std::string& name, EKind kind) {
  if (std::filesystem::is_regular_file(assets / name)) return true;
  if (kind == EKind::kEffectScript || kind == EKind::kParticleScript) return false;
  static const char* const kPictureExtensions[] = {".xml", ".ani", ".anm", ".wbp", ".jpg", ".jp2",
                                                   ".png", ".pvr", ".pv7", ".pvz"};
  static const char* const kSoundExtensions[] = {".caf", ".ogg", ".spx"};
  const std::string leaf = std::filesystem::path(name).filename().string();
  const size_t dot = leaf.rfind('.');
  std::string base = name;
  if (dot != std::string::npos) {
    if (kind != EKind::kSound) return false;
    base = name.substr(0, name.size() - (leaf.size() - dot));
  }
  const auto has = [&](const char* ext) { return std::filesystem::is_regular_file(assets / (base + ext)); };
  return kind == EKind::kSound ? std::any_of(std::begin(kSoundExtensions), std::end(kSoundExtensions), has)
                               : std::any_of(std::begin(kPictureExtensions), std::end(kPictureExtensions), has);
}

// --- families ------------------------------------------------------------------

// The venues a "%d" in a venue's name stands for.
constexpr int kVenues = 15;

inline std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Every match of `pattern`'s first group in `text`, in order.
inline std::vector<std::string> Captures(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// The derived levels' files (level files that hand their picks to the
// shared script), read once.
inline std::vector<std::string> DerivedLevelFiles(const std::filesystem::path& assets) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(assets / "scripts")) {
    const std::string leaf = entry.path().filename().string();
    if (leaf.rfind("game", 0) != 0 || entry.path().extension() != ".lua") continue;
    std::string text = ReadText(entry.path());
    if (text.find("gDerivedLevel") != std::string::npos) out.push_back(std::move(text));
  }
  return out;
}

// A family's names over its range, each range read where it is set: the
// venues, the comics' picture counts, the couples' numbers a profile can
// hold, and the content's own tables of values where a script joins them.
struct SFamilyRange {
  const char* mLiteral;
  std::vector<std::string> (*mExpand)(const std::string& literal, const std::filesystem::path& assets);
};

inline std::vector<std::string> EachVenue(const std::string& literal, const std::filesystem::path&) {
  std::vector<std::string> out;
  for (int venue = 1; venue <= kVenues; ++venue) out.push_back(ReplaceFirst(literal, "%d", std::to_string(venue)));
  return out;
}

// The comic window's pictures: each comic's count of panels.
inline std::vector<std::string> EachComicPanel(const std::string& literal, const std::filesystem::path&) {
  std::vector<std::string> out;
  for (int comic = 1; comic <= kVenues; ++comic)
    for (int i = 0; i < TComicWindow::PictureCount(comic); ++i) {
      const std::string c = std::to_string(comic);
      out.push_back(ReplaceFirst(ReplaceFirst(ReplaceFirst(literal, "%d", c), "%d", c), "%d", std::to_string(i)));
    }
  return out;
}

// The couple's four states, for a bride and a groom of each number a
// profile holds: 0 by default, 1 to 10 as the invitation picks, a guest
// type of the love match (the sample's are below 10).
inline std::vector<std::string> EachCouple(const std::string& literal, const std::filesystem::path&) {
  std::vector<std::string> out;
  for (const char* who : {"bride", "groom"})
    for (int n = 0; n <= 10; ++n)
      for (int k = 1; k <= 4; ++k) {
        const std::string number = (n <= 9 ? "0" : "") + std::to_string(n);
        out.push_back(literal + who + number + "/" + who + number + "_" + std::to_string(k) + ".xml");
      }
  return out;
}

// The crashers' guest types, over the crashers' script's own loop.
inline std::vector<std::string> EachCrasherType(const std::string& literal, const std::filesystem::path& assets) {
  std::vector<std::string> out;
  std::smatch m;
  const std::string text = ReadText(assets / "scripts/crasher_types.lua");
  if (!std::regex_search(text, m, std::regex(R"(for type = (\d+), (\d+) do)"))) return out;
  for (int type = std::stoi(m[1]); type <= std::stoi(m[2]); ++type)
    for (const char* suffix : {"", "_still.png", "_highlight"})
      out.push_back(literal + std::to_string(type) + suffix);
  return out;
}

// The slow music each derived level picks.
inline std::vector<std::string> EachLevelMusic(const std::string& literal, const std::filesystem::path& assets) {
  std::vector<std::string> out;
  for (const std::string& text : DerivedLevelFiles(assets))
    for (const std::string& music : Captures(text, std::regex(R"(\bmusic = (\d+))")))
      out.push_back(literal + music + ".caf");
  return out;
}

// A derived level's tables: the i-th takes the i-th look of the shared
// script's list, "_<n>" after it for a table of n seats but four.
inline std::vector<std::string> EachLevelTable(const std::string& literal, const std::filesystem::path& assets) {
  std::vector<std::string> out;
  std::smatch m;
  const std::string shared = ReadText(assets / "scripts/derived_level.lua");
  if (!std::regex_search(shared, m, std::regex(R"(kLooks = \{([^}]*)\})"))) return out;
  const std::string list = m[1];
  const std::vector<std::string> looks = Captures(list, std::regex(R"lua("([a-z]+)")lua"));
  const bool marks = literal == "tables/mark_";
  for (const std::string& text : DerivedLevelFiles(assets)) {
    const size_t start = text.find("tables = {");
    if (start == std::string::npos) continue;
    const std::string tables = text.substr(start, text.find("guests", start) - start);
    const std::vector<std::string> seats = Captures(tables, std::regex(R"(\{\s*-?\d+\s*,\s*-?\d+\s*,\s*(\d+)\s*\})"));
    for (size_t i = 0; i < seats.size() && i < looks.size(); ++i)
      out.push_back(literal + looks[i] + (marks || seats[i] == "4" ? "" : "_" + seats[i]));
  }
  return out;
}

// The upgrades window's icons, plain and pressed, for each upgrade it lists.
inline std::vector<std::string> EachUpgradeIcon(const std::string& literal, const std::filesystem::path& assets) {
  std::vector<std::string> out;
  const std::string text = ReadText(assets / "scripts/upgradeswindow.lua");
  for (const std::string& id : Captures(text, std::regex(R"(Item\((\d+),)"))) {
    out.push_back(literal + id);
    out.push_back(literal + id + "_down");
  }
  return out;
}

inline const std::vector<SFamilyRange>& FamilyRanges() {
  static const std::vector<SFamilyRange> kRanges = {
      {"fx/fx_end_of_level_%d.lua", EachVenue},
      {"fx/fx_end_of_level_%d_fullscreen.lua", EachVenue},
      {"metamapslide/metamap_cake_venue%d", EachVenue},
      {"comics/comic%d/comic%d_%d", EachComicPanel},
      {"characters/couples/", EachCouple},
      {"characters/guests/type", EachCrasherType},
      {"audio/music/big_band_", EachLevelMusic},
      {"tables/table_", EachLevelTable},
      {"tables/mark_", EachLevelTable},
      {"ui/upgrades/icon_", EachUpgradeIcon},
  };
  return kRanges;
}

// Adds each family's names over its range to `gathered`'s names (found
// where the family is); the families with no range here are returned.
inline std::vector<std::string> ExpandFamilies(SGathered& gathered, const std::filesystem::path& assets) {
  std::vector<std::string> unknown;
  for (const auto& entry : gathered.mFamilies) {
    // Named, not bound: a lambda may not capture a structured binding.
    const std::string& family = entry.first;
    const std::string& where = entry.second;
    const auto range = std::find_if(FamilyRanges().begin(), FamilyRanges().end(),
                                    [&](const SFamilyRange& r) { return family == r.mLiteral; });
    if (range == FamilyRanges().end()) {
      unknown.push_back(family + " (in " + where + ")");
      continue;
    }
    const std::vector<std::string> names = range->mExpand(family, assets);
    if (names.empty()) unknown.push_back(family + " (in " + where + "): its range reads as empty");
    for (const std::string& name : names) {
      const std::optional<EKind> kind = KindOf(name);
      if (kind) gathered.mNames.emplace(name, SNamed{where + ", family " + family, *kind});
    }
  }
  return unknown;
}

}  // namespace contentnames
