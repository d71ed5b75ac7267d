#include "core/model/collada/dae_file.h"

#include <cstdint>

#include "base/debug.h"
#include "core/file/file.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/xml.h"

namespace CV52 {

TDaeFile::~TDaeFile() {
  Release();
  ClearLists();
}

bool TDaeFile::Process() {
  if (GetLoadState() != kNotLoaded) return GetLoadState() == kLoaded;
  TFile file;
  if (!file.Open(mName, kFileRead)) return false;
  const int64_t size = file.Size();
  // Checked before the document reader allocates the file's bytes.
  if (!jxCheckModelFileSize(mName, size)) {
    SetLoadState(kLoadFailed);
    return false;
  }
  TXmlDocument document(mName);
  const bool whole = document.LoadFile(&file, TIXML_ENCODING_UTF8);
  file.Close();
  // A document the reader refuses (cut short, malformed, empty, nested too
  // deeply) may still have left a tree of what came before the fault, even
  // a "COLLADA" root: importing that would pass a broken file for a loaded
  // one. The reader's line names the file and the fault.
  if (!whole) {
    SetLoadState(kLoadFailed);
    return false;
  }
  const TiXmlElement* root = document.FirstChildElement();
  if (!root) {
    jxWriteDbg(str::getFormatted("ERROR: Collada File %s has no root element.", jxLogExcerpt(mName)));
    return false;
  }
  if (std::string_view(root->Value()) != "COLLADA") {
    jxWriteDbg(str::getFormatted("ERROR: Collada File %s missing 'COLLADA' element.", jxLogExcerpt(mName)));
    return false;
  }
  const TDAEModelParser parser(GetBaseName(), root, str(), size > 0 ? static_cast<uint64_t>(size) : 0, mName);
  mCameras.AddList(parser.mCameras);
  mModels.AddList(parser.mModels);
  mMeshes.AddList(parser.mMeshes);
  mAnimations.AddList(parser.mAnimations);
  RegisterAssetsWithManager();
  SetLoadState(parser.mSuccess ? kLoaded : kLoadFailed);
  return parser.mSuccess;
}

}  // namespace CV52
