// A score table: a name and its rows. A local table is ordered by score,
// highest first, with competition ranks (equal scores share a rank, the next
// score takes its position: 100, 90, 90, 80 are ranked 1, 2, 2, 4), and holds
// at most kMaxRows rows.
#pragma once

#include <cstdint>
#include <vector>

#include "core/hiscores/jxhiscorerow.h"
#include "base/str.h"

namespace CV52 {

class TJxHiscoreTable {
 public:
  static constexpr int32_t kMaxRows = 500;

  int32_t GetCount() const { return static_cast<int32_t>(mRows.size()); }
  void Clear() { mRows.clear(); }

  // The index of the first row (from the top) of that name, or -1.
  int32_t FindName(const str& name) const;

  // Places a new local score below every row whose score is not lower than
  // its own. With `onePerProfile` a profile keeps one row: a new score not
  // above the profile's best changes nothing; a higher one takes the old
  // row's GUID, and the old row goes. A full table whose lowest score is not
  // below the new one stays as it was; otherwise the lowest row falls out.
  // Ranks are given again from the top. Answers whether the rows changed.
  bool Insert(TJxHiscoreRow row, bool onePerProfile);

  // Competition ranks from the top.
  void Rank();

  str mName;
  std::vector<TJxHiscoreRow> mRows;
};

}  // namespace CV52
