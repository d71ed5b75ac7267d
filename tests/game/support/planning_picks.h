// The picks of a level's planning script as its planning screen reads them:
// the table g_preWeddingSelection, three rows of three picks, each with its
// caption's text (flavorText, looked up) and whether it is a right pick
// (isValid, true as the screen takes it: anything but nil and false). The
// script runs in the harness's window script with its window calls stood
// in for, so that only its table of picks is made:
//   RunLua(LevelPlanningPicksLua(key));
//   rows = ParsePlanningPicks(Eval(kPlanningPicksGlobal), key);
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace leveltest {

struct SPlanningPick {
  std::string caption;
  bool right = false;
};

// The global the Lua of LevelPlanningPicksLua leaves the picks in, a line a pick
// ("<caption>|<true or false>"), or "failed: <why>".
inline constexpr const char* kPlanningPicksGlobal = "gPlanningPicksRead";

// Lua that runs the planning script `script` with MakeDialog,
// SelectionDialog, Bitmap, Text, Button and SlidingBriselWindow each
// answering the table it is given (the real ones put back afterwards), with
// gPlanningRight set to `right` (a Lua expression) and no
// g_preWeddingSelection before it; then sets the global `result` to the
// Lua expression `line` of each `pick` of the table the script made, one a
// line (a pick whose line is nil is left out), or to "failed: " and the
// error when the script failed.
inline std::string PlanningPicksLua(const std::string& script, const std::string& right, const std::string& line,
                                    const std::string& result) {
  std::string lua = "local kinds = { 'MakeDialog', 'SelectionDialog', 'Bitmap', 'Text', 'Button', "
                    "'SlidingBriselWindow' } "
                    "local kept = {} "
                    "for i, kind in ipairs(kinds) do kept[i] = _G[kind] _G[kind] = function(t) return t end end ";
  lua += "gPlanningRight, g_preWeddingSelection = " + right + ", nil ";
  lua += "local ran, failure = pcall(dofile, '" + script + "') ";
  lua += "for i, kind in ipairs(kinds) do _G[kind] = kept[i] end "
         "local rows = {} "
         "for _, pick in ipairs(ran and g_preWeddingSelection or {}) do ";
  lua += "  rows[#rows + 1] = " + line + " end ";
  lua += result + " = ran and table.concat(rows, '\\n') or ('failed: ' .. tostring(failure))";
  return lua;
}

// The Lua that reads the planning script of level `key` ("venue.level")
// into kPlanningPicksGlobal: each pick's caption and whether it is right.
inline std::string LevelPlanningPicksLua(const std::string& key) {
  return PlanningPicksLua("scripts/selection_scripts/selection" + key + ".lua", "nil",
                          "GetString(pick.flavorText) .. '|' .. tostring(not not pick.isValid)", kPlanningPicksGlobal);
}

// The rows of picks read by LevelPlanningPicksLua; a failure when the script did
// not make three rows of three.
inline std::vector<std::vector<SPlanningPick>> ParsePlanningPicks(const std::string& read, const std::string& key) {
  std::vector<std::vector<SPlanningPick>> rows(3);
  std::istringstream lines(read);
  std::string line;
  size_t n = 0;
  for (; std::getline(lines, line); ++n) {
    const size_t bar = line.rfind('|');
    if (bar == std::string::npos || n >= 9) {
      ADD_FAILURE() << "the planning of " << key << ": " << line;
      break;
    }
    rows[n / 3].push_back({line.substr(0, bar), line.substr(bar + 1) == "true"});
  }
  EXPECT_EQ(n, 9u) << "the planning of " << key;
  return rows;
}

}  // namespace leveltest
