#include "core/classregistry.h"

#include <map>
#include <mutex>
#include <string>
#include <deque>

#include "base/debug.h"
#include "base/str.h"

namespace CV52 {

namespace {

struct SClassEntry {
  std::string mName;
  const void* mFamily = nullptr;
  TClassFactory mFactory = nullptr;
};

struct SRegistry {
  std::mutex mLock;
  std::deque<SClassEntry> mEntries{SClassEntry()};  // index 0: no class
  std::map<std::string, int> mByName;
};

// Made on first use, never destroyed: ids are asked for from static
// initialisers and from destructors at exit alike.
SRegistry& Registry() {
  static SRegistry* sRegistry = new SRegistry();
  return *sRegistry;
}

}  // namespace

int TClassRegistry::Register(const char* name, const void* family, TClassFactory factory) {
  SRegistry& registry = Registry();
  const std::string key = name ? name : "";
  std::lock_guard<std::mutex> lock(registry.mLock);
  const auto found = registry.mByName.find(key);
  if (factory && found != registry.mByName.end()) {
    const SClassEntry& entry = registry.mEntries[static_cast<size_t>(found->second)];
    if (entry.mFactory == factory && entry.mFamily == family) return found->second;
  }
  registry.mEntries.push_back(SClassEntry{key, family, factory});
  const int id = static_cast<int>(registry.mEntries.size() - 1);
  registry.mByName[key] = id;
  return id;
}

void* TClassRegistry::Create(int id, const void* family) {
  SRegistry& registry = Registry();
  TClassFactory factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(registry.mLock);
    if (id > 0 && static_cast<size_t>(id) < registry.mEntries.size()) {
      const SClassEntry& entry = registry.mEntries[static_cast<size_t>(id)];
      if (entry.mFamily == family) factory = entry.mFactory;
    }
  }
  if (!factory) {
    jxWriteDbg(str::getFormatted("TClassRegistry::Create: class id %d makes nothing of this kind", id));
    return nullptr;
  }
  return factory();
}

int TClassRegistry::Find(const char* name) {
  SRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mLock);
  const auto found = registry.mByName.find(name ? name : "");
  return found == registry.mByName.end() ? 0 : found->second;
}

const char* TClassRegistry::GetName(int id) {
  SRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mLock);
  if (id <= 0 || static_cast<size_t>(id) >= registry.mEntries.size()) return "";
  return registry.mEntries[static_cast<size_t>(id)].mName.c_str();
}

bool TTypeCatalogue::Add(const str& name, EFamily family, int classId) {
  // Lua defines a script's types in this order, so a replaced type moves to
  // the end, where its new class wins as it does in a script that is told
  // twice.
  std::erase_if(mTypes, [&](const SType& type) { return type.mFamily == family && type.mName == name; });
  mTypes.push_back(SType{name, family, classId});
  return true;
}

int TTypeCatalogue::Find(const str& name, EFamily family) const {
  for (const SType& type : mTypes)
    if (type.mFamily == family && type.mName == name) return type.mClassId;
  return 0;
}

}  // namespace CV52
