// A metrics status block: a name and the values added to it, in order. The
// values are read when the block is written, not when they are added.
//
// Configuration read: none.
#pragma once

#include <memory>
#include <vector>

#include "core/metrics/gamestatevalue.h"
#include "base/str.h"

namespace CV52 {

class TStatusBlock {
 public:
  TStatusBlock() = default;
  explicit TStatusBlock(const str& name) : mName(name) {}
  virtual ~TStatusBlock() = default;
  TStatusBlock(const TStatusBlock&) = default;
  TStatusBlock& operator=(const TStatusBlock&) = default;

  void SetName(const str& name) { mName = name; }
  const str& GetName() const { return mName; }
  void AddValue(std::shared_ptr<TGameStateValue> value);
  size_t GetValueCount() const { return mValues.size(); }
  // Appends each value's text, in the order added, to `out`.
  void CollectGameStateValues(const TGameData& data, std::vector<str>& out) const;

 private:
  str mName;
  std::vector<std::shared_ptr<TGameStateValue>> mValues;
};

}  // namespace CV52
