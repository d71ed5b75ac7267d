// The sample's dance-floor boost in a test: the external identifier the
// sample's boost menu names it by (its part from "currency" on is the
// boost's suffix in the sample's "gameplayboosts.json"), the sample's
// definitions file for a test that lays its own content, and the player
// made to own some of it, as a level's UseBoost spends only a boost the
// player owns.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "base/str.h"
#include "support/source_tree.h"

namespace leveltest {

inline constexpr const char* kDanceFloorBoost = "org.corvane.weddingplanner.currency.boost.dancefloor";
// Its identifier in the definitions, which names its count's store key.
inline constexpr const char* kDanceFloorBoostId = "boost_1";

// The sample content's boost definitions, for a test's own content.
inline std::string SampleBoostDefinitions() {
  std::ifstream in(jxTestSampleContentDir() / "assets" / "gameplayboosts.json", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The inventory (made when there is none) with the definitions the
// running content holds, and `count` more dance-floor boosts owned; null
// when the definitions do not load.
inline TGameplayBoostManager* OwnDanceFloorBoosts(int count) {
  TGameplayBoostManager* boosts = TGameplayBoostManager::GetInstance();
  if (!boosts) boosts = TGameplayBoostManager::Create();
  if (!boosts || !boosts->LoadBoosts()) return nullptr;
  boosts->IncrementBoostCount(CV52::str(kDanceFloorBoostId), count);
  return boosts;
}

}  // namespace leveltest
