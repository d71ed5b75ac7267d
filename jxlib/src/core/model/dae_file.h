// COLLADA documents (".dae") as containers. This build has no COLLADA
// reader: a document is chosen for every ".dae" name and fails to load
// (state 2) with one line naming it. A reader fills the lists in Process
// and then registers the elements (RegisterAssetsWithManager), since its
// builders do not register what they build.
//
// Configuration read: none.
#pragma once

#include "base/str.h"
#include "core/model/container_file.h"

namespace CV52 {

class TDaeFile : public TContainerFileImpl {
 public:
  explicit TDaeFile(const str& name) : mName(name) {}
  ~TDaeFile() override;

  JX_UNMADE_CLASS_IDENTITY(TDaeFile, TContainerFileImpl)

  str GetName() const override { return mName; }
  bool Process() override;

 private:
  str mName;
};

}  // namespace CV52
