// "gameplayboosts.json" is outside data: whatever its bytes, the boost
// inventory either loads definitions that hold together or fails with an
// empty inventory, and never reads past what it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/gameplayboosts/gameplayboostmanager.h"
#include "core/file/file.h"

using namespace CV52;

namespace {

std::string_view View(const str& s) { return std::string_view(s.get_utf8(), static_cast<size_t>(s.bytes())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TGameplayBoostManager* sManager = new TGameplayBoostManager();
  TFile::AddMemoryFile(str(TGameplayBoostManager::kGameplayBoostDefinitionsJsonFilePath), data,
                       static_cast<unsigned long>(size));
  const bool loaded = sManager->LoadBoosts();
  TFile::AddMemoryFile(str(TGameplayBoostManager::kGameplayBoostDefinitionsJsonFilePath), nullptr, 0);
  if (!loaded && !sManager->GetBoosts().empty()) std::abort();
  for (const auto& [id, boost] : sManager->GetBoosts()) {
    if (View(id) != View(boost.GetID()) || boost.GetCount() != 0) std::abort();
    // A suffix that begins with "currency" names its boost or an earlier
    // one with the same suffix.
    const std::string_view suffix = View(boost.GetExternalIdSuffix());
    if (suffix.substr(0, 8) != "currency" || suffix.find("currency", 1) != std::string_view::npos) continue;
    const TGameplayBoost* found = sManager->GetBoostFromITunesID(str("prefix.") + boost.GetExternalIdSuffix());
    if (!found || View(found->GetExternalIdSuffix()) != suffix) std::abort();
  }
  return 0;
}
