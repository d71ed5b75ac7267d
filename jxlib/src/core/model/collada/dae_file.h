// COLLADA documents (".dae") as containers: the document is read with
// TinyXML through the engine's file layer, its root checked, and the
// importer (TDAEModelParser) builds its elements, which are then registered
// under the container's sub-asset names.
//
// Configuration read: "modelmaxbytes" (kModelMaxBytesKey, container_file.h).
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
  // Imports the document once. A file that does not open, or a document
  // without a root element or with a root other than "COLLADA", leaves the
  // container unprocessed (state 0) and answers false, so a later call reads
  // again. A file larger than the model files' cap (jxModelMaxFileBytes),
  // or one the XML reader refuses (cut short, malformed, empty, nested too
  // deeply to parse safely), fails the container (state 2) with one line
  // naming it, and nothing of it is imported. Otherwise the state becomes
  // 1, or 2 when the import met an error; whatever was built is kept and
  // registered either way.
  bool Process() override;

 private:
  str mName;
};

}  // namespace CV52
