// The importer's state and its top-level walk over the document.
#include "core/model/collada/dae_model_parser.h"

#include <cmath>
#include <string_view>

#include "base/debug.h"
#include "core/model/camera.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/skeletal_animation.h"
#include "core/model/skeleton.h"

namespace CV52 {

TDAEModelParser::TDAEModelParser(const str& name, const TiXmlElement* root, const str& textureFolder,
                                 uint64_t documentBytes, const str& fileName)
    : mName(name), mTextureFolder(textureFolder), mRoot(root) {
  mStateMaps.mFileName = fileName.empty() ? name : fileName;
  mStateMaps.mCountLimit = documentBytes;
  if (mTextureFolder.empty()) mTextureFolder = DefaultTextureFolder(mName);
  {
    // A folder given with its final "/" loses it.
    const std::string_view folder(mTextureFolder.get_utf8());
    if (!folder.empty() && folder.back() == '/')
      mTextureFolder = str(folder.data(), static_cast<unsigned long>(folder.size() - 1));
  }
  ReadUnitScale();
  mSuccess = mSuccess && ReadAllMeshes();
  mSuccess = ReadAllModels() && mSuccess;
  mSuccess = ReadAllAnimations() && mSuccess;
  jxReportNonFiniteModelNumbers(mStateMaps.mFileName, mStateMaps.mNonFinite);
}

// Lists and maps go in the reverse order of their declaration, as members do.
TDAEModelParser::~TDAEModelParser() = default;

str TDAEModelParser::DefaultTextureFolder(const str& name) {
  const std::string_view text(name.get_utf8());
  const size_t slash = text.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : text.substr(0, slash + 1);
  return str(folder.data(), static_cast<unsigned long>(folder.size())) + "textures";
}

void TDAEModelParser::ReadUnitScale() {
  mUnitScale = 1.0f;
  const TiXmlElement* asset = mRoot ? mRoot->FirstChildElement("asset") : nullptr;
  const TiXmlElement* unit = asset ? asset->FirstChildElement("unit") : nullptr;
  const char* meter = unit ? unit->Attribute("meter") : nullptr;
  if (!meter) return;
  std::vector<std::string_view> tokens;
  jxDaeSplit(meter, &tokens);
  double value = 0.0;
  // Not a number at all: the document is read in metres, silently.
  if (tokens.empty() || !jxDaeReadDouble(tokens.front(), &value)) return;
  const float scale = std::fabs(value) <= 3.4e38 ? static_cast<float>(value) : 0.0f;
  // A unit of no size, a negative or an unbounded one would collapse, mirror
  // or blow up every position: the document is read in metres instead.
  if (!(scale > 0.0f) || !std::isfinite(scale)) {
    jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s: a unit of %s metres is unusable; reading it as 1",
                                 jxLogExcerpt(mStateMaps.mFileName), jxLogExcerpt(str(meter))));
    return;
  }
  mUnitScale = scale;
}

}  // namespace CV52
