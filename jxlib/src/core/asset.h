// Shared, named, lazily loaded resources. Every texture, sound, script,
// animation, tile atlas and model container is a TAsset held through
// std::shared_ptr; the asset manager keeps one weak reference per name, so a
// second request for a name finds the live asset while nothing keeps an asset
// alive but its holders.
//
// Asset names are virtual file names, optionally followed by options
// ("?" and flags separated by "," or "?") and, for model containers, an
// element part ("<" name ">") naming one camera, mesh, model or animation
// inside the file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/classidentity.h"
#include "base/str.h"

namespace CV52 {

class TAssetManager;

class TAsset : public std::enable_shared_from_this<TAsset> {
 public:
  enum ELoadState : int32_t { kNotLoaded = 0, kLoaded = 1, kLoadFailed = 2 };

  TAsset() = default;
  TAsset(const TAsset&) = delete;
  TAsset& operator=(const TAsset&) = delete;

  // Class identity (core/classidentity.h): ids are small counters, as
  // nothing makes an asset by number. A derived class declares
  // JX_CLASS_IDENTITY(TClass, TBase).
  template <class T, bool kMadeByNumber>
  static int MakeClassId(const char*) {
    return NewClassId();
  }
  JX_ROOT_CLASS_IDENTITY(TAsset, false)
  virtual ~TAsset() = default;
  // Drops loaded data so that the next use loads it again.
  virtual void Purge() {}
  // Gives up device resources (textures and model containers).
  virtual void Release() {}
  // Takes back what Release gave up.
  virtual void Restore() {}
  // Reads the asset's data; answers success.
  virtual bool Process() { return false; }

  // The next unused class id (ids are small counters, never addresses).
  static int NewClassId();

  // A handle on this asset sharing its owners' ownership; empty while no
  // handle owns it (during construction, or for an asset not made through
  // a shared handle).
  std::shared_ptr<TAsset> GetRef() { return weak_from_this().lock(); }

  // A handle of type T on this asset when it is a kind of T, else empty.
  template <class T>
  std::shared_ptr<T> GetCast() {
    if (!IsKindOf(T::ClassId())) return nullptr;
    // The class-id test is what callers rely on; the checked cast only keeps
    // a kind whose IsKindOf answers for another class (a proxy, say) from
    // producing a handle of the wrong type.
    return std::dynamic_pointer_cast<T>(GetRef());
  }

  int32_t GetLoadState() const { return mLoadState.load(std::memory_order_acquire); }
  void SetLoadState(int32_t state) { mLoadState.store(state, std::memory_order_release); }

  // Marks the asset not loaded and hands it to the asset manager, which
  // loads it at once when `now` is set (see TAssetManager::QueueToLoad).
  void QueueToLoad(bool now);
  void InternalLoadNow() { QueueToLoad(true); }

  // The name up to its first "?".
  static str BaseName(const str& name);
  // The base name followed by the name's flags less the ones listed in
  // `flags` (split the same way: at "," and "?"), in byte order, joined by
  // ","; the bare base name when none are left.
  static str RemoveFlags(const str& name, const str& flags);

  // Names of the form "container<element>" (an element of a model file, a
  // timeline of an animated texture). The container: the part before the
  // last "<", the whole name without one.
  static str ContainerName(const str& name);
  // The element: the text between the last "<" and the last ">", empty
  // when the name has no "<" or no ">" after it.
  static str ContainedName(const str& name);

 private:
  std::atomic<int32_t> mLoadState{kNotLoaded};
};

class TAssetManager {
 public:
  // What an asset kind contributes for one file extension.
  struct TLoader {
    // Creates (usually without reading it) the asset for a name: the file
    // name with its extension, followed by the requested options. An empty
    // handle when the kind cannot make one.
    std::function<std::shared_ptr<TAsset>(const str& name)> mCreate;
    // Model containers only: the inner asset named by an element part (the
    // text from "<" on), or empty.
    std::function<std::shared_ptr<TAsset>(const std::shared_ptr<TAsset>& container, const str& element)>
        mFindElement;
  };

  // The extensions tried, in order, for a name given without one.
  static constexpr size_t kExtensionCount = 18;
  static const char* const kExtensions[kExtensionCount];

  TAssetManager();
  // Runs ReleaseAssets and forgets every name.
  virtual ~TAssetManager();
  TAssetManager(const TAssetManager&) = delete;
  TAssetManager& operator=(const TAssetManager&) = delete;

  // The services context's manager (the one it made, or one published
  // here), or null before there is one.
  static TAssetManager* GetInstance();
  // Publishes a manager without handing it over (null withdraws it). A
  // manager that is destroyed while published withdraws itself.
  static void SetInstance(TAssetManager* manager);

  // The asset kinds' loaders, keyed by extension without the dot, matched
  // exactly. Registering replaces an earlier loader; a loader without
  // mCreate removes the entry. Process-wide.
  static void RegisterLoader(const str& extension, TLoader loader);
  static void UnregisterLoader(const str& extension);

  // Calls Restore on every live asset, outside the registry lock.
  virtual void RestoreAssets();
  // Calls Release on every live asset; forgets the names of dead ones.
  virtual void ReleaseAssets();
  // With `now`: runs the asset's Process and sets its load state to loaded
  // or failed. Without: nothing (the asset loads at its first use).
  virtual void QueueToLoad(std::shared_ptr<TAsset> asset, bool now);
  virtual void BackgroundRelease(std::shared_ptr<TAsset> asset);
  // As ReleaseAssets, with Purge.
  virtual void PurgeAssets();

  // The live asset registered under exactly this name, or an empty handle.
  std::shared_ptr<TAsset> GetAsset(const str& name);
  // Registers a weak reference under the name, replacing an earlier entry.
  // With aliases also under the name without its options and under the name
  // without options and extension.
  void AddAsset(const str& name, const std::shared_ptr<TAsset>& asset, bool aliases);
  void RemoveAsset(const str& name);
  // The asset for a name: the registered one, else one made by the loader of
  // the file's extension (a missing extension is completed first). Empty
  // when nothing could be made.
  std::shared_ptr<TAsset> LoadAsset(const str& name, bool loadNow, bool quiet);
  // The name when it exists as a file, else the name with the first
  // extension of kExtensions that exists, else an empty string.
  str FindValidExtension(const str& name);
  // Nothing to do: loading is synchronous.
  void Idle() {}

  // The number of registry entries, dead ones included (tests, benchmarks).
  size_t GetRegisteredCount();

 private:
  enum EWalk { kRelease, kPurge };
  void ReleaseOrPurge(EWalk walk);

  std::map<str, std::weak_ptr<TAsset>> mAssets;
};

// Keeps a set of assets alive by name for as long as it lives.
class TAssetMap {
 public:
  // Backslashes in the name become slashes. A given asset is kept under the
  // name; for an empty handle the name is loaded through the asset manager
  // and the asset kept when that succeeds. A name that does not load is
  // logged unless `quiet`, and leaves the map unchanged. Answers the handle
  // kept, or an empty one.
  std::shared_ptr<TAsset> AddAsset(const str& name, std::shared_ptr<TAsset> asset, bool quiet);

 private:
  std::map<str, std::shared_ptr<TAsset>> mAssets;
};

}  // namespace CV52
