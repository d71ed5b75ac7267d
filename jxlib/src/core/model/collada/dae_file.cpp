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
  // The document reader refuses a document nested too deeply before
  // parsing it; that shows here as a missing root.
  TXmlDocument document(mName);
  document.LoadFile(&file, TIXML_ENCODING_UTF8);
  file.Close();
  const TiXmlElement* root = document.FirstChildElement();
  if (!root) {
    jxWriteDbg(str::getFormatted("ERROR: Collada File %s has no root element.", jxLogExcerpt(mName)));
    return false;
  }
  if (std::string_view(root->Value()) != "COLLADA") {
    jxWriteDbg(str::getFormatted("ERROR: Collada File %s missing 'COLLADA' element.", jxLogExcerpt(mName)));
    return false;
  }
  const TDAEModelParser parser(GetBaseName(), root, str(), size > 0 ? static_cast<uint64_t>(size) : 0);
  mCameras.AddList(parser.mCameras);
  mModels.AddList(parser.mModels);
  mMeshes.AddList(parser.mMeshes);
  mAnimations.AddList(parser.mAnimations);
  RegisterAssetsWithManager();
  SetLoadState(parser.mSuccess ? kLoaded : kLoadFailed);
  return parser.mSuccess;
}

}  // namespace CV52
