// Model containers: one asset per model file that owns every element built
// from it (cameras, static and skinned meshes, models, skeletal
// animations) and hands them out by name. The asset manager routes every
// name with the extension ".q3d" or ".dae" to TContainerFile::Get (once
// RegisterLoaders has run), and a name such as "models/hut.q3d<Roof>" to the
// container's GetAsset.
//
// Each element can also be reached by its sub-asset name: the container's
// base name, "<", the element's name and ">" ("models/hut<Roof>"), under
// which the builders of a ".q3d" file register what they build. Element
// names compare exactly, byte for byte.
//
// Both readers refuse a file larger than one cap before anything is
// allocated for it, and name each file whose numbers are not all finite.
//
// Configuration read: "modelmaxbytes" (kModelMaxBytesKey).
#pragma once

#include <cstdint>
#include <memory>

#include "base/jxlist.h"
#include "base/str.h"
#include "core/asset.h"
#include "core/classidentity.h"

namespace CV52 {

class TAnimation;
class TCamera;
class TMesh;
class TModel;

// The largest model file either reader takes, in bytes, from 1 up to
// kMostModelMaxBytes (what the model file's parse can count). The default
// lies far above any real model; what it bounds is a file of a gigabyte or
// two that would be read whole, and its document or messages made besides.
inline constexpr const char* kModelMaxBytesKey = "modelmaxbytes";
constexpr uint64_t kDefaultModelMaxBytes = uint64_t{256} << 20;
constexpr uint64_t kMostModelMaxBytes = 0x7fffffff;
// The cap in force: the setting, or the default (with one line naming the
// key, once a value) when it is not a whole number in range.
uint64_t jxModelMaxFileBytes();
// True when a model file of `size` bytes, as the file layer gives it, may be
// read; else one line naming the file, its size, the cap and the key.
bool jxCheckModelFileSize(const str& name, int64_t size);
// One line naming the file and how many of its numbers are NaN or infinite
// (or beyond a float's range), nothing for 0. Such numbers are loaded as
// they are; the line tells whoever made the file.
void jxReportNonFiniteModelNumbers(const str& name, uint64_t count);

class TContainerFile : public TAsset {
 public:
  using TCameraList = TJxLinkList<std::shared_ptr<TCamera>>;
  using TMeshList = TJxLinkList<std::shared_ptr<TMesh>>;
  using TModelList = TJxLinkList<std::shared_ptr<TModel>>;
  using TAnimationList = TJxLinkList<std::shared_ptr<TAnimation>>;

  JX_UNMADE_CLASS_IDENTITY(TContainerFile, TAsset)

  // The container registered under exactly `name`; else a new one, of the
  // engine's model file class when the name contains ".q3d", of the COLLADA
  // class when it contains ".dae", otherwise whatever the asset manager
  // loads for the name when that is a container. A new container is
  // registered under `name` alone. With `now` a container not loaded yet is
  // read at once; without, it is read at its first use. Empty when nothing
  // fits.
  static std::shared_ptr<TContainerFile> Get(const str& name, bool now);

  // Hands the extensions "q3d" and "dae" of the asset manager to Get, and
  // element names to GetAsset. A program that links the model layer calls it
  // once at start.
  static void RegisterLoaders();

  // Names "container<item>": the part before the last "<" (the whole name
  // without one), and the text between the last "<" and the last ">" (empty
  // without both, in that order).
  static str GetContainerName(const str& name);
  static str GetContainedName(const str& name);

  virtual str GetName() const = 0;
  // Each list, read first when the container is not loaded yet. A failed
  // container keeps them empty and is not read again.
  virtual TCameraList& GetCameras() = 0;
  virtual TMeshList& GetMeshes() = 0;
  virtual TModelList& GetModels() = 0;
  virtual TAnimationList& GetAnimations() = 0;

  // The first element of that exact name in its list, or empty.
  virtual std::shared_ptr<TCamera> GetCamera(const str& name);
  virtual std::shared_ptr<TMesh> GetMesh(const str& name);
  virtual std::shared_ptr<TModel> GetModel(const str& name);
  virtual std::shared_ptr<TAnimation> GetAnimation(const str& name);
  // The first camera, else mesh, else model, else animation of that name.
  virtual std::shared_ptr<TAsset> GetAsset(const str& name);

 protected:
  template <class T>
  static std::shared_ptr<T> SearchListForAsset(TJxLinkList<std::shared_ptr<T>>& list, const str& name);
};

class TContainerFileImpl : public TContainerFile {
 public:
  JX_UNMADE_CLASS_IDENTITY(TContainerFileImpl, TContainerFile)

  TCameraList& GetCameras() override;
  TMeshList& GetMeshes() override;
  TModelList& GetModels() override;
  TAnimationList& GetAnimations() override;

  // The name cut before its first "?" and its first "<", then without a
  // final ".dae", then without a final ".q3d" (exact, case-sensitive).
  str GetBaseName() const;
  // Registers every camera, mesh, model and animation, in that order, under
  // its sub-asset name (exact name only; a later one of a name wins).
  void RegisterAssetsWithManager();

 protected:
  void LoadIfNeeded() {
    if (GetLoadState() == kNotLoaded) InternalLoadNow();
  }
  // Empties the four lists.
  void ClearLists();

  TCameraList mCameras;
  TMeshList mMeshes;
  TModelList mModels;
  TAnimationList mAnimations;
};

}  // namespace CV52
