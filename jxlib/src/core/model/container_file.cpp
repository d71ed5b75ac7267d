/*
 * Finds or creates the container asset for a model file name and hands out the cameras, meshes,
 * models and animations inside it. TContainerFile::Get asks the asset manager first, then picks
 * the file class from the name, registers the new object and loads it at once only if told to.
 * Otherwise loading waits until a list getter of TContainerFileImpl is called, so a search by name
 * can trigger it. RegisterLoaders connects the same path to the manager, and
 * RegisterAssetsWithManager publishes the loaded elements under names such as "car<Body>". The
 * size limit and the number report are free functions beside these classes.
 */
#include "core/model/container_file.h"

#include <charconv>
#include <string>
#include <string_view>

#include "base/debug.h"
#include "core/anim/animation.h"
#include "core/config.h"
#include "core/logonce.h"
#include "core/model/camera.h"
#include "core/model/collada/dae_file.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/q3d_file.h"

namespace CV52 {

namespace {

// Cuts `name` before the first `c` it holds.
str ContainerCutAt(const str& name, char c) {
  const std::string s = name.get_utf8();
  const size_t at = s.find(c);
  return at == std::string::npos ? name : str(s.data(), static_cast<unsigned long>(at));
}

// `name` without a final `ending`, or `name` as it is.
str ContainerCutEnding(const str& name, const char* ending) {
  const std::string s = name.get_utf8();
  const std::string e = ending;
  if (s.size() < e.size() || s.compare(s.size() - e.size(), e.size(), e) != 0) return name;
  return str(s.data(), static_cast<unsigned long>(s.size() - e.size()));
}

// Matches anywhere in the name, not just at its end, so "car.dae?x" still counts as a ".dae" file.
// The match is case-sensitive.
bool ContainerNameHas(const str& name, const char* part) {
  return std::string(name.get_utf8(), static_cast<size_t>(name.bytes())).find(part) != std::string::npos;
}

}  // namespace

uint64_t jxModelMaxFileBytes() {
  const str text = TConfig::Get(kModelMaxBytesKey);
  if (text.empty()) return kDefaultModelMaxBytes;
  const std::string_view digits(text.get_utf8(), static_cast<size_t>(text.bytes()));
  uint64_t value = 0;
  const std::from_chars_result read = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be one decimal number in range. "100MB" stops at the M and fails the
  // pointer test, and "0", a sign or a leading space also lead to the default.
  if (read.ec == std::errc() && read.ptr == digits.data() + digits.size() && value >= 1 && value <= kMostModelMaxBytes)
    return value;
  // The key contains the setting's text, so a different bad value gets a message of its own.
  jxWriteDbgOnce(str("model-setting:") + text,
                 str::getFormatted("Models: setting \"%s\" = \"%s\" is not a byte count from 1 to %s; %s is used",
                                   kModelMaxBytesKey, jxLogExcerpt(text), std::to_string(kMostModelMaxBytes).c_str(),
                                   std::to_string(kDefaultModelMaxBytes).c_str()));
  return kDefaultModelMaxBytes;
}

// A size equal to the limit passes. A negative size is refused, and its sign is tested before the
// cast to unsigned.
bool jxCheckModelFileSize(const str& name, int64_t size) {
  const uint64_t cap = jxModelMaxFileBytes();
  if (size >= 0 && static_cast<uint64_t>(size) <= cap) return true;
  jxWriteDbg(str::getFormatted("ERROR Models: %s has %s bytes, more than the %s that \"%s\" allows; it is not read",
                               jxLogExcerpt(name), std::to_string(size).c_str(), std::to_string(cap).c_str(),
                               kModelMaxBytesKey));
  return false;
}

void jxReportNonFiniteModelNumbers(const str& name, uint64_t count) {
  if (count == 0) return;
  jxWriteDbg(str::getFormatted("WARNING Models: %s holds %s numbers that are NaN or infinite (or beyond a float's "
                               "range); they are loaded as they are",
                               jxLogExcerpt(name), std::to_string(count).c_str()));
}

std::shared_ptr<TContainerFile> TContainerFile::Get(const str& name, bool now) {
  TAssetManager* manager = TAssetManager::GetInstance();
  if (manager) {
    if (std::shared_ptr<TAsset> known = manager->GetAsset(name)) {
      // Only an asset that has not been loaded is started here, so repeated calls with now set do
      // not read the file again.
      if (now && known->GetLoadState() == kNotLoaded) known->InternalLoadNow();
      return known->GetCast<TContainerFile>();
    }
  }
  std::shared_ptr<TContainerFile> container;
  // ".q3d" is tested first: "a/b.q3d.dae" is an engine model file.
  if (ContainerNameHas(name, ".q3d")) {
    container = std::make_shared<TQ3dFile>(name);
  } else if (ContainerNameHas(name, ".dae")) {
    container = std::make_shared<TDaeFile>(name);
  } else if (manager) {
    // Other names are left to the manager's registered loaders. Without a manager there is nothing
    // to ask, and the result is null.
    if (std::shared_ptr<TAsset> loaded = manager->LoadAsset(name, now, false))
      container = loaded->GetCast<TContainerFile>();
  }
  if (!container) return nullptr;
  // Registration comes before loading, so a lookup of the same name during the load finds this
  // object instead of creating a second one.
  if (manager) manager->AddAsset(name, container, false);
  if (now && container->GetLoadState() == kNotLoaded) container->InternalLoadNow();
  return container;
}

void TContainerFile::RegisterLoaders() {
  TAssetManager::TLoader loader;
  // Passes false for now, so Get only creates and registers the container here and does not start
  // the load.
  loader.mCreate = [](const str& name) -> std::shared_ptr<TAsset> { return Get(name, false); };
  loader.mFindElement = [](const std::shared_ptr<TAsset>& asset, const str& element) -> std::shared_ptr<TAsset> {
    const std::shared_ptr<TContainerFile> container = asset ? asset->GetCast<TContainerFile>() : nullptr;
    // The manager passes the element part from its "<" on.
    return container ? container->GetAsset(GetContainedName(element)) : nullptr;
  };
  // One loader serves both extensions because Get chooses the class from the name itself.
  for (const char* extension : {"q3d", "dae"}) TAssetManager::RegisterLoader(str(extension), loader);
}

str TContainerFile::GetContainerName(const str& name) { return TAsset::ContainerName(name); }

str TContainerFile::GetContainedName(const str& name) { return TAsset::ContainedName(name); }

// A linear search in which the first element with exactly this name wins. Null entries are
// skipped, and null is returned when nothing matches.
template <class T>
std::shared_ptr<T> TContainerFile::SearchListForAsset(TJxLinkList<std::shared_ptr<T>>& list, const str& name) {
  for (auto it = list.GetIter(); it.HasNext();) {
    const std::shared_ptr<T>& element = it.GetNext();
    if (element && element->GetName() == name) return element;
  }
  return nullptr;
}

std::shared_ptr<TCamera> TContainerFile::GetCamera(const str& name) { return SearchListForAsset(GetCameras(), name); }

std::shared_ptr<TMesh> TContainerFile::GetMesh(const str& name) { return SearchListForAsset(GetMeshes(), name); }

std::shared_ptr<TModel> TContainerFile::GetModel(const str& name) { return SearchListForAsset(GetModels(), name); }

std::shared_ptr<TAnimation> TContainerFile::GetAnimation(const str& name) {
  return SearchListForAsset(GetAnimations(), name);
}

// The order decides when names collide: a camera hides a mesh, model or animation of the same
// name. Use the typed getters to reach the hidden one.
std::shared_ptr<TAsset> TContainerFile::GetAsset(const str& name) {
  if (std::shared_ptr<TAsset> camera = GetCamera(name)) return camera;
  if (std::shared_ptr<TAsset> mesh = GetMesh(name)) return mesh;
  if (std::shared_ptr<TAsset> model = GetModel(name)) return model;
  return GetAnimation(name);
}

// This getter and the three below load on demand, so even asking for an empty list may read the
// file.
TContainerFile::TCameraList& TContainerFileImpl::GetCameras() {
  LoadIfNeeded();
  return mCameras;
}

TContainerFile::TMeshList& TContainerFileImpl::GetMeshes() {
  LoadIfNeeded();
  return mMeshes;
}

TContainerFile::TModelList& TContainerFileImpl::GetModels() {
  LoadIfNeeded();
  return mModels;
}

TContainerFile::TAnimationList& TContainerFileImpl::GetAnimations() {
  LoadIfNeeded();
  return mAnimations;
}

// Turns "models/car.dae?x" into "models/car". The endings are cut in this order so that
// "a/b.q3d.dae" loses both and becomes "a/b".
str TContainerFileImpl::GetBaseName() const {
  str base = ContainerCutAt(ContainerCutAt(GetName(), '?'), '<');
  base = ContainerCutEnding(base, ".dae");
  return ContainerCutEnding(base, ".q3d");
}

// Works on the member lists rather than the getters, so it starts no load and publishes only what
// is already there. Call it after the lists are filled.
void TContainerFileImpl::RegisterAssetsWithManager() {
  TAssetManager* manager = TAssetManager::GetInstance();
  if (!manager) return;
  const str base = GetBaseName();
  // A generic lambda, because the four lists hold different element types.
  auto each = [&](auto& list) {
    for (auto it = list.GetIter(); it.HasNext();) {
      const auto& element = it.GetNext();
      if (element) manager->AddAsset(base + "<" + element->GetName() + ">", element, false);
    }
  };
  each(mCameras);
  each(mMeshes);
  each(mModels);
  each(mAnimations);
}

// Drops only this container's shared references. An element that the manager or a caller still
// holds lives on.
void TContainerFileImpl::ClearLists() {
  mCameras.RemoveAll();
  mMeshes.RemoveAll();
  mModels.RemoveAll();
  mAnimations.RemoveAll();
}

}  // namespace CV52
