/*
 * Fills a boost's descriptive fields, either from ready values or from a JSON definition whose
 * identifier also selects the display name. Neither way sets the owned count, which changes
 * through SetCount.
 */
#include "app/gameplayboosts/gameplayboost.h"

#include "app/gameplayboosts/jsonutil.h"
#include "core/services.h"
#include "core/stringtable.h"

using CV52::str;

TGameplayBoost::TGameplayBoost(const str& id, const str& displayName, const str& iconPath,
                               const str& prerequisiteBoostId, const str& metricsCategory,
                               const str& externalIdSuffix)
    : mID(id),
      mDisplayName(displayName),
      mIconPath(iconPath),
      mPrerequisiteBoostID(prerequisiteBoostId),
      mMetricsCategory(metricsCategory),
      mExternalIdSuffix(externalIdSuffix) {}

// Overwrites all the text fields, so a member missing on a reload clears the earlier value.
bool TGameplayBoost::LoadDefinition(const Json::Value& definition) {
  mID = JsonUtil::GetString(definition, kJsonDefField_ID, "");
  mIconPath = JsonUtil::GetString(definition, kJsonDefField_iconPath, "");
  mPrerequisiteBoostID = JsonUtil::GetString(definition, kJsonDefField_prerequisiteBoostID, "");
  mMetricsCategory = JsonUtil::GetString(definition, kJsonDefField_metricsCategory, "");
  mExternalIdSuffix = JsonUtil::GetString(definition, kJsonDefField_ITunesID, "");
  CV52::TStringTable* strings = CV52::TEngineServices::Get().mStringTable.Get();
  // Needs mID, read above. The text is looked up once and stored; without a string table the
  // placeholder is used.
  mDisplayName = strings ? strings->GetString(mID) : str("#####");
  return true;
}
