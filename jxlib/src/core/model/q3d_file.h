// The engine's model file (".q3d") as a container: read whole into one
// buffer, parsed in one pass, its elements built in the order animations,
// cameras, meshes, skinned meshes, models, so that a model finds every mesh
// of the file by its sub-asset name, wherever it stands in the file.
//
// Configuration read: "modelmaxbytes" (kModelMaxBytesKey, container_file.h).
#pragma once

#include "base/str.h"
#include "core/model/container_file.h"

namespace CvProtoBuf {
class Q3dFile;
}

namespace CV52 {

class TQ3dFile : public TContainerFileImpl {
 public:
  // Empty lists, not loaded.
  explicit TQ3dFile(const str& name) : mName(name) {}
  ~TQ3dFile() override;

  JX_UNMADE_CLASS_IDENTITY(TQ3dFile, TContainerFileImpl)

  str GetName() const override { return mName; }
  // Reads the file named by the container's name. A loaded or failed
  // container answers its state without reading again. A file that does
  // not open, is larger than the model files' cap (jxModelMaxFileBytes),
  // reads short or does not parse fails the container (state 2) with no
  // elements and one line naming the file. An element its builder refuses
  // is left out. Numbers that are NaN or infinite are loaded as they are,
  // with one line counting them.
  bool Process() override;

  // Builds the elements of a parsed file into the lists.
  void BuildElements(const CvProtoBuf::Q3dFile& file);

 private:
  bool Fail();

  str mName;
};

}  // namespace CV52
