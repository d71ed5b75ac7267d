// What every element read from a model file shares: its name taken from the
// file's text, and its registration with the asset manager under the name
// "<base name><<element name>>" (exact name only, no aliases), by which
// holders find it.
//
// Configuration read: none.
#pragma once

#include <memory>
#include <string>

#include "base/str.h"
#include "core/asset.h"

namespace CV52 {

inline str jxModelText(const std::string& text) { return str(text.data(), text.size()); }
inline std::string jxModelText(const str& text) {
  return std::string(text.get_utf8(), static_cast<size_t>(text.bytes()));
}

inline void jxRegisterModelElement(const str& baseName, const str& name, const std::shared_ptr<TAsset>& element) {
  if (TAssetManager* manager = TAssetManager::GetInstance())
    manager->AddAsset(baseName + "<" + name + ">", element, false);
}

}  // namespace CV52
