// The picks of a planning script read without its screen: the script run
// with the window calls it makes stood in for, so that only its table of
// picks (g_preWeddingSelection) is made. The level texts' and the cake
// course's tests read the picks through it.
#pragma once

#include <string>

namespace gameplaytest {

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

}  // namespace gameplaytest
