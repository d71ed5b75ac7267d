// The medals of one profile, in the order they were earned, and their items
// text for the score server.
#pragma once

#include <vector>

#include "core/hiscores/jxmedal.h"
#include "base/str.h"

namespace CV52 {

class TJxMedalsTable {
 public:
  // One empty element per medal, in order, with no separators:
  // <medal name="N" per="T"/>, and with `includeType` a medal of type "type"
  // also carries its mode: <medal name="N" per="type" type="M"/>. Names and
  // values are XML-escaped, so no name can end its quotes or add markup.
  str GenerateServerString(bool includeType) const;

  int32_t GetCount() const { return static_cast<int32_t>(mMedals.size()); }

  std::vector<TJxMedal> mMedals;
};

}  // namespace CV52
