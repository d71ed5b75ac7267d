// The picks of a level's planning script as its planning screen reads them:
// the table g_preWeddingSelection, three rows of three picks, each with its
// caption's text (flavorText, looked up) and whether it is a right pick
// (isValid, true as the screen takes it: anything but nil and false). The
// script runs in the harness's window script with its window calls stood
// in for, so that only its table of picks is made:
//   RunLua(PlanningPicksLua(key));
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

// The global the Lua of PlanningPicksLua leaves the picks in, a line a pick
// ("<caption>|<true or false>"), or "failed: <why>".
inline constexpr const char* kPlanningPicksGlobal = "gPlanningPicksRead";

// The Lua that runs the planning script of level `key` ("venue.level").
inline std::string PlanningPicksLua(const std::string& key) {
  const std::string script = "scripts/selection_scripts/selection" + key + ".lua";
  return "local kinds = { 'MakeDialog', 'SelectionDialog', 'Bitmap', 'Text', 'Button', 'SlidingBriselWindow' } "
         "local kept = {} "
         "for i, kind in ipairs(kinds) do kept[i] = _G[kind] _G[kind] = function(t) return t end end "
         "gPlanningRight, g_preWeddingSelection = nil, nil "
         "local ran, failure = pcall(dofile, '" + script + "') "
         "for i, kind in ipairs(kinds) do _G[kind] = kept[i] end "
         "local rows = {} "
         "for _, pick in ipairs(ran and g_preWeddingSelection or {}) do "
         "  rows[#rows + 1] = GetString(pick.flavorText) .. '|' .. tostring(not not pick.isValid) "
         "end " +
         std::string(kPlanningPicksGlobal) + " = ran and table.concat(rows, '\\n') or ('failed: ' .. tostring(failure))";
}

// The rows of picks read by PlanningPicksLua; a failure when the script did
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
