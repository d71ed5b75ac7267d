// Images, effects and materials: textures by image id, render effects by
// effect and material id, read once when the scenes first ask.
#include <string>
#include <unordered_map>

#include "base/debug.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/render/effect.h"
#include "core/texture/surfacetexture.h"
#include "core/texture/texture.h"

namespace CV52 {

namespace {

// A null element and a missing attribute both give an empty string, which the callers then use as
// an ordinary map key.
str DaeAttribute(const TiXmlElement* element, const char* name) {
  const char* value = element ? element->Attribute(name) : nullptr;
  return str(value ? value : "");
}

// The text of a child, empty without one.
std::string_view DaeChildText(const TiXmlElement* element, const char* child) {
  return jxDaeText(element ? element->FirstChildElement(child) : nullptr);
}

// Mipmap variants fold into two modes: a name with LINEAR in any part filters linearly, the others
// pick the nearest. An unknown or missing name is linear.
int32_t DaeFilterMode(std::string_view name) {
  static const std::unordered_map<std::string_view, int32_t> kModes = {
      {"NONE", TBasicEffect::kFilterNearest},
      {"NEAREST", TBasicEffect::kFilterNearest},
      {"LINEAR", TBasicEffect::kFilterLinear},
      {"NEAREST_MIPMAP_NEAREST", TBasicEffect::kFilterNearest},
      {"LINEAR_MIPMAP_NEAREST", TBasicEffect::kFilterLinear},
      {"NEAREST_MIPMAP_LINEAR", TBasicEffect::kFilterLinear},
      {"LINEAR_MIPMAP_LINEAR", TBasicEffect::kFilterLinear},
  };
  const auto found = kModes.find(name);
  return found == kModes.end() ? TBasicEffect::kFilterLinear : found->second;
}

}  // namespace

// BORDER and NONE both clamp. An unknown or missing name wraps.
int32_t TDAEModelParser::NameToMapMode(std::string_view name) {
  static const std::unordered_map<std::string_view, int32_t> kModes = {
      {"WRAP", TBasicEffect::kMapWrap},   {"MIRROR", TBasicEffect::kMapMirror}, {"CLAMP", TBasicEffect::kMapClamp},
      {"BORDER", TBasicEffect::kMapClamp}, {"NONE", TBasicEffect::kMapClamp},
  };
  const auto found = kModes.find(name);
  return found == kModes.end() ? TBasicEffect::kMapWrap : found->second;
}

// Channels the text does not give keep TColor's initial values: "0.8 0.2" sets red and green only.
// Numbers past the fourth are ignored, and a null element gives the initial colour.
TColor TDAEModelParser::ParseColor(const TiXmlElement* element) {
  TColor color;
  const TiXmlElement* child = element ? element->FirstChildElement("color") : nullptr;
  if (!child) return color;
  std::vector<std::string_view> tokens;
  jxDaeSplit(jxDaeText(child), &tokens);
  float* channels[4] = {&color.red, &color.green, &color.blue, &color.alpha};
  for (size_t k = 0; k < 4 && k < tokens.size(); ++k) *channels[k] = jxDaeToFloat(jxDaeParseDouble(tokens[k]));
  return color;
}

float TDAEModelParser::ParseFloat(const TiXmlElement* element) {
  const TiXmlElement* child = element ? element->FirstChildElement("float") : nullptr;
  if (!child) return 0.0f;
  std::vector<std::string_view> tokens;
  jxDaeSplit(jxDaeText(child), &tokens);
  // Only the first number counts; a missing or empty element gives 0.
  return tokens.empty() ? 0.0f : jxDaeToFloat(jxDaeParseDouble(tokens.front()));
}

bool TDAEModelParser::FindMaterial(std::shared_ptr<TEffect>* effect, const str& id) {
  if (!mLibrariesRead) {
    // The order matters: effects look up textures by image id, and materials look up effects by
    // effect id. Reading them in another order would bind empty entries.
    ParseImageLib(mRoot);
    ParseEffectLib(mRoot);
    ParseMaterialLib(mRoot);
    mLibrariesRead = true;
  }
  const auto found = mEffects.find(id);
  // An unknown id leaves *effect as the caller set it, and the answer is still true. A known id
  // may hold a null effect, when its material names an effect that was not built.
  if (found != mEffects.end()) *effect = found->second;
  return true;
}

// All image libraries of the document are read, as are those of effects and materials, unlike the
// geometries, where only the first library counts.
bool TDAEModelParser::ParseImageLib(const TiXmlElement* root) {
  for (const TiXmlElement* library = root->FirstChildElement("library_images"); library;
       library = library->NextSiblingElement("library_images"))
    ParseImages(library);
  return true;
}

bool TDAEModelParser::ParseEffectLib(const TiXmlElement* root) {
  for (const TiXmlElement* library = root->FirstChildElement("library_effects"); library;
       library = library->NextSiblingElement("library_effects"))
    ParseEffects(library);
  return true;
}

bool TDAEModelParser::ParseMaterialLib(const TiXmlElement* root) {
  for (const TiXmlElement* library = root->FirstChildElement("library_materials"); library;
       library = library->NextSiblingElement("library_materials"))
    ParseMaterials(library);
  return true;
}

// Takes any element with "image" children: AddEffect also calls it for an effect and its profile,
// which may declare images of their own.
bool TDAEModelParser::ParseImages(const TiXmlElement* element) {
  for (const TiXmlElement* image = element->FirstChildElement("image"); image;
       image = image->NextSiblingElement("image"))
    AddImage(image);
  return true;
}

bool TDAEModelParser::ParseEffects(const TiXmlElement* library) {
  for (const TiXmlElement* effect = library->FirstChildElement("effect"); effect;
       effect = effect->NextSiblingElement("effect"))
    AddEffect(effect);
  return true;
}

bool TDAEModelParser::ParseMaterials(const TiXmlElement* library) {
  for (const TiXmlElement* material = library->FirstChildElement("material"); material;
       material = material->NextSiblingElement("material"))
    AddMaterial(material);
  return true;
}

bool TDAEModelParser::AddImage(const TiXmlElement* image) {
  const str id = DaeAttribute(image, "id");
  const TiXmlElement* init = image->FirstChildElement("init_from");
  // Without "init_from" no entry is made for the image, and the import goes on.
  if (!init) return true;
  std::string path(jxDaeText(init));
  // Turning backslashes around lets the search below find the last folder in Windows paths too.
  // From "C:\art\wood.png" only "wood.png" is kept, and the document's own folders are ignored.
  for (char& c : path)
    if (c == '\\') c = '/';
  const size_t slash = path.rfind('/');
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // The image is sought inside the texture folder only.
  if (file == "." || file == "..") {
    jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s: image %s names no file inside the texture folder",
                                 jxLogExcerpt(mStateMaps.mFileName), jxLogExcerpt(id)));
    return true;
  }
  const str name = mTextureFolder + "/" + str(file.c_str());
  std::shared_ptr<TTexture> texture = TTexture::Get(name);
  if (!texture) {
    // A placeholder that reads the file when it is first drawn.
    std::shared_ptr<TSurfaceTexture> blank =
        TSurfaceTexture::Create(4, 4, false, TTexture::kTypePlain, false, true, str());
    // Create may give nothing; the id is then stored with a null texture.
    if (blank) blank->SetSourceName(name);
    texture = blank;
    if (texture) texture->QueueToLoad(false);
  } else if (texture->GetLoadState() != TAsset::kLoaded) {
    texture->QueueToLoad(false);
  }
  // A later image with the same id replaces this one.
  mTextures[id] = texture;
  return true;
}

// Works from the bottom up: images, then surfaces, samplers and the technique, each step looking
// up by name what the one before stored. The technique must follow its own effect's parameters
// directly, because mTextures and mSamplers are shared by all effects and a later effect may reuse
// a "sid".
bool TDAEModelParser::AddEffect(const TiXmlElement* effect) {
  ParseImages(effect);
  const TiXmlElement* profile = effect->FirstChildElement("profile_COMMON");
  // Without this profile no effect is stored under the id.
  if (!profile) return true;
  ParseImages(profile);
  const str id = DaeAttribute(effect, "id");
  ParseNewParamSurfaces(profile);
  ParseNewParamSamplers(profile);
  ParseTechnique(profile, id);
  return true;
}

// Stores the image's texture a second time under the surface's "sid", in the same map as the image
// ids. A sampler can thus name its source without knowing which of the two it is.
bool TDAEModelParser::ParseNewParamSurfaces(const TiXmlElement* profile) {
  for (const TiXmlElement* param = profile->FirstChildElement("newparam"); param;
       param = param->NextSiblingElement("newparam")) {
    const TiXmlElement* surface = param->FirstChildElement("surface");
    if (!surface) continue;
    const str init(std::string(DaeChildText(surface, "init_from")).c_str());
    // The image's entry is made (empty) when it names no image.
    const std::shared_ptr<TTexture> texture = mTextures[init];
    mTextures[DaeAttribute(param, "sid")] = texture;
  }
  return true;
}

// Runs over the parameters again after the surfaces are done, so a sampler may stand before its
// surface in the document.
bool TDAEModelParser::ParseNewParamSamplers(const TiXmlElement* profile) {
  for (const TiXmlElement* param = profile->FirstChildElement("newparam"); param;
       param = param->NextSiblingElement("newparam")) {
    const TiXmlElement* sampler2D = param->FirstChildElement("sampler2D");
    if (!sampler2D) continue;
    TextureSampler& sampler = mSamplers[DaeAttribute(param, "sid")];
    // A source that names nothing leaves an empty entry in mTextures and a sampler without a
    // texture.
    sampler.mTexture = mTextures[str(std::string(DaeChildText(sampler2D, "source")).c_str())];
    sampler.mFilter = DaeFilterMode(DaeChildText(sampler2D, "magfilter"));
    sampler.mWrapS = NameToMapMode(DaeChildText(sampler2D, "wrap_s"));
    sampler.mWrapT = NameToMapMode(DaeChildText(sampler2D, "wrap_t"));
  }
  return true;
}

bool TDAEModelParser::ParseTechnique(const TiXmlElement* profile, const str& id) {
  const TiXmlElement* technique = profile->FirstChildElement("technique");
  const TiXmlElement* shading = nullptr;
  int32_t shadeMode = T3dEffect::kShadeSmooth;
  if (technique) {
    const struct {
      const char* name;
      int32_t mode;
    } kShadings[] = {{"lambert", T3dEffect::kShadeSmooth},
                     {"constant", T3dEffect::kShadeFlat},
                     {"phong", T3dEffect::kShadeSmooth},
                     {"blinn", T3dEffect::kShadeSmooth}};
    for (const auto& kind : kShadings) {
      // The assignment inside the condition is intended. The table's order decides, not the
      // document's: a technique with both "phong" and "lambert" is read as lambert.
      if ((shading = technique->FirstChildElement(kind.name))) {
        shadeMode = kind.mode;
        break;
      }
    }
  }
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->SetShadeMode(shadeMode);
  // `shading` is null when there is no technique or none of the known kinds. An effect is made
  // even so, with initial colours, so that materials naming this id find one.
  ReadEffect(shading, effect.get());
  // Models are drawn from both sides, whatever the document's winding.
  if (effect->mCullMode != TEffect::kCullOff) {
    effect->mCullMode = TEffect::kCullOff;
    effect->mDirty = true;
  }
  mEffects[id] = effect;
  return true;
}

bool TDAEModelParser::ReadEffect(const TiXmlElement* shading, T3dEffect* effect) {
  TMaterial material;
  // Gives null without a shading element, which ParseColor and ParseFloat accept.
  auto child = [shading](const char* name) { return shading ? shading->FirstChildElement(name) : nullptr; };
  material.mEmissive = ParseColor(child("emission"));
  material.mAmbient = ParseColor(child("ambient"));
  material.mSpecular = ParseColor(child("specular"));
  material.mPower = ParseFloat(child("shininess"));
  const TiXmlElement* diffuse = child("diffuse");
  // Colours are counted after parsing, as floats, and the element is passed along with its values.
  // The constructor of the parser reports the tally once, after the models and animations are
  // read.
  const auto countColor = [this](const TiXmlElement* element, const TColor& c) {
    const float channels[4] = {c.red, c.green, c.blue, c.alpha};
    mStateMaps.CountNonFinite(element, channels, 4);
  };
  countColor(child("emission"), material.mEmissive);
  countColor(child("ambient"), material.mAmbient);
  countColor(child("specular"), material.mSpecular);
  mStateMaps.CountNonFinite(child("shininess"), &material.mPower, 1);
  const TiXmlElement* texture = diffuse ? diffuse->FirstChildElement("texture") : nullptr;
  if (texture) {
    // A textured diffuse channel has no colour of its own, so white takes its place.
    material.mDiffuse = TColor(1, 1, 1, 1);
    // A sampler no "newparam" declared is made here: no texture, modes -1.
    const TextureSampler& sampler = mSamplers[DaeAttribute(texture, "texture")];
    effect->SetTexture(sampler.mTexture);
    int32_t* modes[3] = {&effect->mFiltering, &effect->mMapModeU, &effect->mMapModeV};
    const int32_t wanted[3] = {sampler.mFilter, sampler.mWrapS, sampler.mWrapT};
    // Fields are written and mDirty raised only where a value really differs, so an effect that
    // already matches is not marked as changed.
    for (int k = 0; k < 3; ++k) {
      if (*modes[k] != wanted[k]) {
        *modes[k] = wanted[k];
        effect->mDirty = true;
      }
    }
  } else {
    material.mDiffuse = ParseColor(diffuse);
    // Counted only in this branch, as the white set for a texture is always finite.
    countColor(diffuse, material.mDiffuse);
  }
  if (material != effect->mMaterial) {
    effect->mMaterial = material;
    effect->mDirty = true;
  }
  return true;
}

bool TDAEModelParser::AddMaterial(const TiXmlElement* material) {
  const TiXmlElement* instance = material->FirstChildElement("instance_effect");
  if (!instance) return true;
  const char* url = instance->Attribute("url");
  // Drops the leading character of the reference without looking at it: "#wood-fx" becomes
  // "wood-fx". A missing or empty url gives an empty id.
  const str effectId(url && *url ? url + 1 : "");
  // The material gets the same effect object, not a copy, so two materials that name one effect
  // share it and a change through either shows in both. An unknown effect id adds a null entry,
  // and the material is stored with null.
  const std::shared_ptr<TEffect> effect = mEffects[effectId];
  // Material ids live in the same map as effect ids, so a material whose id equals an effect's
  // takes over that entry.
  mEffects[DaeAttribute(material, "id")] = effect;
  return true;
}

}  // namespace CV52
