#include "core/asset.h"

#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/services.h"
#include "host/thread.h"

namespace CV52 {

namespace {

// The one registry lock of the process and the loaders it guards. Both are
// made on first use and never destroyed, so an asset that dies during static
// destruction can still reach them.
TMutex& RegistryLock() {
  static TMutex* sLock = new TMutex;
  return *sLock;
}

std::map<str, TAssetManager::TLoader>& Loaders() {
  static auto* sLoaders = new std::map<str, TAssetManager::TLoader>;
  return *sLoaders;
}

std::atomic<int> sNextAssetClassId{1};

// Byte position of the first `c` among the first `n` bytes, or -1. Every
// separator of an asset name is ASCII, so byte positions are safe in UTF-8.
int FindByte(const char* bytes, int n, char c) {
  const void* p = std::memchr(bytes, c, static_cast<size_t>(n));
  return p ? static_cast<int>(static_cast<const char*>(p) - bytes) : -1;
}

// Position of the "." that starts the extension of the last path segment,
// or -1. A dot in a folder name is not an extension.
int NameExtensionDot(const char* bytes, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (bytes[i] == '.') return i;
    if (bytes[i] == '/' || bytes[i] == '\\') break;
  }
  return -1;
}

// Splits flag text at "," and "?", keeping empty pieces.
void SplitFlags(const char* bytes, size_t n, std::set<std::string>* out) {
  size_t start = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i == n || bytes[i] == ',' || bytes[i] == '?') {
      out->insert(std::string(bytes + start, i - start));
      start = i + 1;
    }
  }
}

}  // namespace

// --- TAsset ------------------------------------------------------------------

int TAsset::NewClassId() { return sNextAssetClassId.fetch_add(1, std::memory_order_relaxed); }

void TAsset::QueueToLoad(bool now) {
  SetLoadState(kNotLoaded);
  TAssetManager* manager = TAssetManager::GetInstance();
  std::shared_ptr<TAsset> self = GetRef();
  if (!manager || !self) {
    // Without a manager or an owning handle nothing can load the asset; it
    // stays not loaded, which is all a deferred request asks for.
    if (now)
      jxWriteDbg(str::getFormatted(manager ? "TAsset::QueueToLoad: %s is not held by a handle"
                                           : "TAsset::QueueToLoad: no asset manager to load %s",
                                   GetTypeName()));
    return;
  }
  manager->QueueToLoad(std::move(self), now);
}

str TAsset::BaseName(const str& name) {
  const int q = FindByte(name.get_utf8(), name.bytes(), '?');
  return q < 0 ? name : str(name.get_utf8(), static_cast<unsigned long>(q));
}

str TAsset::ContainerName(const str& name) {
  const std::string s = name.get_utf8();
  const size_t lt = s.rfind('<');
  return lt == std::string::npos ? name : str(s.data(), static_cast<unsigned long>(lt));
}

str TAsset::ContainedName(const str& name) {
  const std::string s = name.get_utf8();
  const size_t lt = s.rfind('<');
  const size_t gt = s.rfind('>');
  if (lt == std::string::npos || gt == std::string::npos || gt < lt) return str();
  return str(s.data() + lt + 1, static_cast<unsigned long>(gt - lt - 1));
}

str TAsset::RemoveFlags(const str& name, const str& flags) {
  const char* bytes = name.get_utf8();
  const int n = name.bytes();
  const int q = FindByte(bytes, n, '?');
  if (q < 0) return name;
  std::set<std::string> kept;
  SplitFlags(bytes + q + 1, static_cast<size_t>(n - q - 1), &kept);
  std::set<std::string> removed;
  SplitFlags(flags.get_utf8(), static_cast<size_t>(flags.bytes()), &removed);
  for (const std::string& flag : removed) kept.erase(flag);
  std::string out(bytes, static_cast<size_t>(q));
  const char* separator = "?";
  for (const std::string& flag : kept) {
    out += separator;
    out += flag;
    separator = ",";
  }
  return str(out.data(), static_cast<unsigned long>(out.size()));
}

// --- TAssetManager -------------------------------------------------------------

const char* const TAssetManager::kExtensions[kExtensionCount] = {
    ".xml", ".ani", ".anm", ".wbp", ".jpg", ".jp2", ".png", ".spx", ".ogg",
    ".mesh", ".lua", ".q3d", ".dae", ".pvr", ".pv7", ".pvz", ".caf", ".tal"};

TAssetManager::TAssetManager() { RegistryLock(); }

TAssetManager::~TAssetManager() {
  ReleaseAssets();
  {
    TMutexHold hold(RegistryLock());
    mAssets.clear();
  }
  TEngineServices::Get().mAssetManager.Forget(this);
}

TAssetManager* TAssetManager::GetInstance() { return TEngineServices::Get().mAssetManager.Get(); }

void TAssetManager::SetInstance(TAssetManager* manager) { TEngineServices::Get().mAssetManager.Lend(manager); }

void TAssetManager::RegisterLoader(const str& extension, TLoader loader) {
  TMutexHold hold(RegistryLock());
  if (loader.mCreate)
    Loaders()[extension] = std::move(loader);
  else
    Loaders().erase(extension);
}

void TAssetManager::UnregisterLoader(const str& extension) {
  TMutexHold hold(RegistryLock());
  Loaders().erase(extension);
}

std::shared_ptr<TAsset> TAssetManager::GetAsset(const str& name) {
  TMutexHold hold(RegistryLock());
  const auto it = mAssets.find(name);
  return it == mAssets.end() ? nullptr : it->second.lock();
}

void TAssetManager::AddAsset(const str& name, const std::shared_ptr<TAsset>& asset, bool aliases) {
  TMutexHold hold(RegistryLock());
  mAssets[name] = asset;
  if (!aliases) return;
  const char* bytes = name.get_utf8();
  const int q = FindByte(bytes, name.bytes(), '?');
  const int plain = q < 0 ? name.bytes() : q;
  if (q >= 0) mAssets[str(bytes, static_cast<unsigned long>(plain))] = asset;
  if (plain > 0 && bytes[plain - 1] == ']') return;
  const int dot = NameExtensionDot(bytes, plain);
  mAssets[str(bytes, static_cast<unsigned long>(dot < 0 ? plain : dot))] = asset;
}

void TAssetManager::RemoveAsset(const str& name) {
  TMutexHold hold(RegistryLock());
  mAssets.erase(name);
}

size_t TAssetManager::GetRegisteredCount() {
  TMutexHold hold(RegistryLock());
  return mAssets.size();
}

str TAssetManager::FindValidExtension(const str& name) {
  // An empty name would otherwise find a file called ".xml" or ".png".
  if (name.empty()) return str();
  if (TFile::Exists(name)) return name;
  for (const char* extension : kExtensions) {
    const str candidate = name + extension;
    if (TFile::Exists(candidate)) return candidate;
  }
  return str();
}

std::shared_ptr<TAsset> TAssetManager::LoadAsset(const str& name, bool loadNow, bool quiet) {
  if (std::shared_ptr<TAsset> known = GetAsset(name)) {
    if (loadNow && known->GetLoadState() == TAsset::kNotLoaded) QueueToLoad(known, true);
    return known;
  }

  const char* bytes = name.get_utf8();
  const int n = name.bytes();
  const int q = FindByte(bytes, n, '?');
  const str options = q < 0 ? str() : str(bytes + q, static_cast<unsigned long>(n - q));
  const int rest = q < 0 ? n : q;
  const int lt = FindByte(bytes, rest, '<');
  const str element = lt < 0 ? str() : str(bytes + lt, static_cast<unsigned long>(rest - lt));
  const str fileName(bytes, static_cast<unsigned long>(lt < 0 ? rest : lt));

  const str found = FindValidExtension(fileName);
  if (found.empty()) {
    if (!quiet)
      jxWriteDbg(str::getFormatted(
          "TAssetManager::LoadAsset: Failed to find assetName %s with any standard extension "
          "(jpg/jp2/png/wbp/anm/ani/xml/ogg/mod/q3d/dae)",
          name));
    return nullptr;
  }
  const int dot = NameExtensionDot(found.get_utf8(), found.bytes());
  const str extension = dot < 0 ? str() : str(found.get_utf8() + dot + 1, static_cast<unsigned long>(found.bytes() - dot - 1));

  TLoader loader;
  {
    TMutexHold hold(RegistryLock());
    const auto it = Loaders().find(extension);
    if (it == Loaders().end()) return nullptr;  // a file no kind reads: silently nothing
    loader = it->second;
  }
  // The loader runs outside the registry lock: it may read files, take other
  // locks and register assets of its own.
  std::shared_ptr<TAsset> asset = loader.mCreate(found + options);
  if (!asset) return nullptr;
  if (loadNow && asset->GetLoadState() == TAsset::kNotLoaded) QueueToLoad(asset, true);
  if (element.empty()) {
    AddAsset(name, asset, true);
    return asset;
  }
  // The element name stands for the inner asset, so that a repeated request
  // finds what the first one returned, not its container.
  std::shared_ptr<TAsset> inner = loader.mFindElement ? loader.mFindElement(asset, element) : nullptr;
  if (inner) AddAsset(name, inner, false);
  return inner;
}

void TAssetManager::QueueToLoad(std::shared_ptr<TAsset> asset, bool now) {
  if (!asset || !now) return;
  asset->SetLoadState(asset->Process() ? TAsset::kLoaded : TAsset::kLoadFailed);
}

void TAssetManager::BackgroundRelease(std::shared_ptr<TAsset>) {}

void TAssetManager::ReleaseAssets() { ReleaseOrPurge(kRelease); }

void TAssetManager::PurgeAssets() { ReleaseOrPurge(kPurge); }

void TAssetManager::ReleaseOrPurge(EWalk walk) {
  // Strong handles are taken before any asset is called, and dropped only
  // after the walk and the lock: an asset whose last holder goes away runs
  // its destructor then, free to call back into the manager, instead of in
  // the middle of the walk, where erasing an entry would break it.
  std::vector<std::shared_ptr<TAsset>> live;
  {
    TMutexHold hold(RegistryLock());
    std::unordered_set<const TAsset*> seen;
    for (auto it = mAssets.begin(); it != mAssets.end();) {
      std::shared_ptr<TAsset> asset = it->second.lock();
      if (!asset) {
        it = mAssets.erase(it);
        continue;
      }
      // An asset registered under several names is released once.
      if (seen.insert(asset.get()).second) live.push_back(std::move(asset));
      ++it;
    }
    for (const std::shared_ptr<TAsset>& asset : live) {
      if (walk == kRelease)
        asset->Release();
      else
        asset->Purge();
    }
  }
  live.clear();
}

void TAssetManager::RestoreAssets() {
  std::vector<std::weak_ptr<TAsset>> copy;
  {
    TMutexHold hold(RegistryLock());
    copy.reserve(mAssets.size());
    for (const auto& entry : mAssets) copy.push_back(entry.second);
  }
  std::vector<std::shared_ptr<TAsset>> live;
  std::unordered_set<const TAsset*> seen;
  for (const std::weak_ptr<TAsset>& weak : copy) {
    std::shared_ptr<TAsset> asset = weak.lock();
    if (asset && seen.insert(asset.get()).second) live.push_back(std::move(asset));
  }
  for (const std::shared_ptr<TAsset>& asset : live) asset->Restore();
}

// --- TAssetMap -------------------------------------------------------------------

std::shared_ptr<TAsset> TAssetMap::AddAsset(const str& name, std::shared_ptr<TAsset> asset, bool quiet) {
  std::string key(name.get_utf8(), static_cast<size_t>(name.bytes()));
  for (char& c : key)
    if (c == '\\') c = '/';
  const str slashed(key.data(), static_cast<unsigned long>(key.size()));
  if (!asset) {
    TAssetManager* manager = TAssetManager::GetInstance();
    if (manager) asset = manager->LoadAsset(slashed, false, false);
    if (!asset) {
      if (!quiet) jxWriteDbg(str::getFormatted("TAssetMap::AddAsset: Error loading %s", jxLogExcerpt(slashed)));
      return nullptr;
    }
  }
  mAssets[slashed] = asset;
  return asset;
}

}  // namespace CV52
