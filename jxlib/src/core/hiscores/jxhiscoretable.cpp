#include "core/hiscores/jxhiscoretable.h"

#include <utility>

namespace CV52 {

int32_t TJxHiscoreTable::FindName(const str& name) const {
  for (size_t i = 0; i < mRows.size(); ++i)
    if (mRows[i].mName == name) return static_cast<int32_t>(i);
  return -1;
}

bool TJxHiscoreTable::Insert(TJxHiscoreRow row, bool onePerProfile) {
  if (onePerProfile) {
    const int32_t own = FindName(row.mName);
    if (own >= 0) {
      if (mRows[static_cast<size_t>(own)].mScore >= row.mScore) return false;
      // The profile's one score stays the same score, now higher.
      row.mGuid = mRows[static_cast<size_t>(own)].mGuid;
      mRows.erase(mRows.begin() + own);
    }
  }
  // Below every row that is not lower: a new score never passes an equal
  // one.
  size_t at = 0;
  while (at < mRows.size() && mRows[at].mScore >= row.mScore) ++at;
  if (at == mRows.size() && mRows.size() >= static_cast<size_t>(kMaxRows)) return false;
  mRows.insert(mRows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  if (mRows.size() > static_cast<size_t>(kMaxRows)) mRows.resize(static_cast<size_t>(kMaxRows));
  Rank();
  return true;
}

void TJxHiscoreTable::Rank() {
  for (size_t i = 0; i < mRows.size(); ++i)
    mRows[i].mRank = i > 0 && mRows[i].mScore == mRows[i - 1].mScore ? mRows[i - 1].mRank : static_cast<int32_t>(i + 1);
}

}  // namespace CV52
