// The more-games data arrives in a downloaded package: its checks and the
// choice of a campaign by date take any JSON without failing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mobile/coreservices/promotionalnetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value root;
  if (!TPromotionalNetwork::ParseJson(std::string(reinterpret_cast<const char*>(data), size), &root)) return 0;
  if (!root.isObject()) return 0;
  const Json::Value& announcements = root["annoucement"];
  const Json::Value& moreGames = root["moregames"];
  const bool valid = TPromotionalNetwork::ValidateAnnoucementData(announcements) &&
                     TPromotionalNetwork::ValidateMoregamesData(moreGames);
  if (valid) {
    TPromotionalNetwork::CheckDateCondition(announcements);
    TPromotionalNetwork::CheckDateCondition(moreGames);
  }
  TPromotionalNetwork::ValidateEnterEmailJsonFile(root["enteremail"]);
  return 0;
}
