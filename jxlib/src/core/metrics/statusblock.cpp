/*
 * Holds shared value readers in order and turns them into text on request.
 */
#include "core/metrics/statusblock.h"

#include <utility>

namespace CV52 {

void TStatusBlock::AddValue(std::shared_ptr<TGameStateValue> value) {
  // Nulls are dropped here, so the collecting loop can dereference each entry unchecked.
  if (value) mValues.push_back(std::move(value));
}

void TStatusBlock::CollectGameStateValues(const TGameData& data, std::vector<str>& out) const {
  out.reserve(out.size() + mValues.size());
  for (const auto& value : mValues) out.push_back(value->GetValue(data));
}

}  // namespace CV52
