// One kind of gameplay boost: its identifier (also the string-table id of
// its display name and the name in its count's store key), icon, the boost
// it requires, its metrics category, the suffix of the external identifiers
// that name it (the part from "currency" on) and the count the player owns,
// never below 0.
//
// Main thread only. Configuration read: none.
#pragma once

#include <json/json.h>

#include <cstdint>

#include "base/str.h"

class TGameplayBoost {
 public:
  // The members of a definition object of "gameplayboosts.json".
  static constexpr const char* kJsonDefField_ID = "ID";
  static constexpr const char* kJsonDefField_iconPath = "iconPath";
  static constexpr const char* kJsonDefField_prerequisiteBoostID = "prerequisiteBoostID";
  static constexpr const char* kJsonDefField_metricsCategory = "metricsCategory";
  static constexpr const char* kJsonDefField_ITunesID = "iTunesIDPostFix";

  TGameplayBoost() = default;
  TGameplayBoost(const CV52::str& id, const CV52::str& displayName, const CV52::str& iconPath,
                 const CV52::str& prerequisiteBoostId, const CV52::str& metricsCategory,
                 const CV52::str& externalIdSuffix);

  // Fills the fields from a definition object: each member that is missing
  // or no string reads as empty; the display name is the string table's
  // text for the identifier ("#####" when it has none). Answers true.
  bool LoadDefinition(const Json::Value& definition);

  const CV52::str& GetID() const { return mID; }
  const CV52::str& GetDisplayName() const { return mDisplayName; }
  const CV52::str& GetIconPath() const { return mIconPath; }
  const CV52::str& GetPrerequisiteBoostID() const { return mPrerequisiteBoostID; }
  const CV52::str& GetMetricsCategory() const { return mMetricsCategory; }
  const CV52::str& GetExternalIdSuffix() const { return mExternalIdSuffix; }
  int32_t GetCount() const { return mCount; }
  // A negative count is kept as 0.
  void SetCount(int32_t count) { mCount = count < 0 ? 0 : count; }

 private:
  CV52::str mID;
  CV52::str mDisplayName;
  CV52::str mIconPath;
  CV52::str mPrerequisiteBoostID;
  CV52::str mMetricsCategory;
  CV52::str mExternalIdSuffix;
  int32_t mCount = 0;
};
