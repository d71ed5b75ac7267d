// Geometry: each primitive element of a mesh becomes one indexed mesh whose
// vertices are its distinct index groups, in the order they first appear.
#include <algorithm>
#include <string>

#include "base/debug.h"
#include "core/asset.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/mesh.h"

namespace CV52 {

namespace {

// Past this many distinct vertices a primitive's 16-bit indices would wrap.
constexpr size_t kDaeMaxMeshVertices = 65536;

// Pairs the element name of a primitive with the draw type its indices are read and drawn as.
struct SDaePrimitiveKind {
  const char* name;
  TRenderer::EDrawType drawType;
};
// ParseMesh walks this table in order, so a mesh's primitives are built kind by kind and not in
// document order: "lines" placed before "triangles" in the document still come after them. An
// element whose name is not listed here is passed over without an error.
constexpr SDaePrimitiveKind kDaePrimitiveKinds[] = {
    {"triangles", TRenderer::kTriangles}, {"trifans", TRenderer::kTriangleFan},
    {"tristrips", TRenderer::kTriangleStrip}, {"lines", TRenderer::kLines},
    {"linestrip", TRenderer::kLineStrip},
};

// The indices a primitive of `count` elements with `inputs` inputs per
// group holds, exactly; false when that does not fit in 64 bits.
bool DaeExpectedIndices(TRenderer::EDrawType drawType, uint64_t count, uint64_t inputs, uint64_t* expected) {
  uint64_t groups = 0;
  // A false answer means the product overflowed, and what *expected then holds must not be used.
  // ParseMeshTypeElement replaces it.
  if (__builtin_mul_overflow(count, inputs, &groups)) return false;
  switch (drawType) {
    // Twelve triangles with two inputs per group make 24 groups' worth, and three corners each
    // bring that to 72 indices.
    case TRenderer::kTriangles: return !__builtin_mul_overflow(groups, uint64_t{3}, expected);
    case TRenderer::kLines: return !__builtin_mul_overflow(groups, uint64_t{2}, expected);
    case TRenderer::kLineStrip: return !__builtin_add_overflow(groups, uint64_t{1}, expected);
    default: return !__builtin_add_overflow(groups, uint64_t{2}, expected);
  }
}

// Keeps why a primitive's vertices could not be built; answers false.
bool DaeBuildFails(std::string* error, const std::string& why) {
  *error = why;
  return false;
}

// A missing attribute and one that is not a number both give `absent`, since TinyXML reports
// success only for a value it could read.
int32_t DaeIntAttribute(const TiXmlElement* element, const char* name, int32_t absent) {
  int value = absent;
  return element->QueryIntAttribute(name, &value) == TIXML_SUCCESS ? value : absent;
}

}  // namespace

// Writes one line with the file, the geometry and the reason, and answers false so that AddMesh
// can log and leave in a single return.
bool TDAEModelParser::FailGeometry(const str& id, const std::string& why) const {
  jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s: geometry %s: %s", jxLogExcerpt(mStateMaps.mFileName),
                               jxLogExcerpt(id), why.c_str()));
  return false;
}

bool TDAEModelParser::ReadAllMeshes() {
  // Only the first library is read.
  const TiXmlElement* library = mRoot->FirstChildElement("library_geometries");
  // A document without geometry is no failure; it may hold only cameras or animations.
  if (!library) return true;
  bool result = true;
  // ParseGeometry stands left of the && here, so it runs even after an earlier geometry failed.
  // One bad geometry makes the result false but does not keep the others from being built.
  // ParseGeometry and ParseMesh use the same order for the same reason.
  for (const TiXmlElement* geometry = library->FirstChildElement("geometry"); geometry;
       geometry = geometry->NextSiblingElement("geometry"))
    result = ParseGeometry(geometry) && result;
  return result;
}

bool TDAEModelParser::ParseGeometry(const TiXmlElement* geometry) {
  // Geometries without an id share the empty one, and their meshes gather under the same key in
  // mGeometryMeshes.
  const str id(geometry->Attribute("id") ? geometry->Attribute("id") : "");
  bool result = true;
  for (const TiXmlElement* mesh = geometry->FirstChildElement("mesh"); mesh; mesh = mesh->NextSiblingElement("mesh"))
    result = ParseMesh(id, mesh) && result;
  return result;
}

bool TDAEModelParser::ParseMesh(const str& id, const TiXmlElement* mesh) {
  bool result = true;
  // Sources come first because the inputs of the vertices and of the primitives refer to them.
  for (const TiXmlElement* source = mesh->FirstChildElement("source"); source;
       source = source->NextSiblingElement("source"))
    result = ParseSource(source) && result;
  // One position accessor serves all primitives of the mesh. It may be null, and then
  // BuildVertices sets no positions and leaves the vertex map empty.
  const ArrayAccessor<float>* position = ParseMeshVertices(mesh);
  for (const SDaePrimitiveKind& kind : kDaePrimitiveKinds) {
    for (const TiXmlElement* element = mesh->FirstChildElement(kind.name); element;
         element = element->NextSiblingElement(kind.name))
      result = ParseMeshTypeElement(id, position, element, kind.drawType) && result;
  }
  return result;
}

const TDAEModelParser::ArrayAccessor<float>* TDAEModelParser::ParseMeshVertices(const TiXmlElement* mesh) const {
  // With several POSITION inputs the last one in document order wins, across all "vertices"
  // elements.
  const TiXmlElement* last = nullptr;
  for (const TiXmlElement* vertices = mesh->FirstChildElement("vertices"); vertices;
       vertices = vertices->NextSiblingElement("vertices")) {
    for (const TiXmlElement* input = vertices->FirstChildElement("input"); input;
         input = input->NextSiblingElement("input")) {
      const char* semantic = input->Attribute("semantic");
      if (semantic && std::string_view(semantic) == "POSITION") last = input;
    }
  }
  return last ? GetFloatSourceFromInput(last) : nullptr;
}

bool TDAEModelParser::ParseMeshTypeElement(const str& id, const ArrayAccessor<float>* position,
                                           const TiXmlElement* element, TRenderer::EDrawType drawType) {
  const str material(element->Attribute("material") ? element->Attribute("material") : "");
  // The accessor comes from the mesh's "vertices", while the primitive's VERTEX input supplies
  // only the offset. Without such an input the offset stays 0.
  SInputBinding positionBinding{position, 0};
  SInputBinding normal;
  SInputBinding color;
  TTexCoordBindings texCoords;
  uint32_t inputs = 0;
  for (const TiXmlElement* input = element->FirstChildElement("input"); input;
       input = input->NextSiblingElement("input")) {
    // Every input counts toward the group, recognised or not.
    ++inputs;
    const std::string_view semantic(input->Attribute("semantic") ? input->Attribute("semantic") : "");
    const uint64_t offset = jxDaeCountAttribute(input, "offset");
    // Clamped instead of cut to 32 bits: an offset of 4294967296 would otherwise turn into 0 and
    // pass for a good one. The clamped value is never below the number of inputs, so BuildVertices
    // refuses it if the input has an accessor.
    const uint32_t offset32 = static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX));
    const int32_t set = DaeIntAttribute(input, "set", 0);
    if (semantic == "VERTEX") {
      positionBinding.mOffset = offset32;
    } else if (semantic == "TEXCOORD") {
      // Sets are kept by number, so a large one allocates nothing.
      if (set >= 0) texCoords[set] = SInputBinding{GetFloatSourceFromInput(input), offset32};
    } else if (semantic == "NORMAL" && set <= 0) {
      // Only set 0 is used for normals and colours, with a negative number taken as 0. A later
      // input of the same kind replaces an earlier one.
      normal = SInputBinding{GetFloatSourceFromInput(input), offset32};
    } else if (semantic == "COLOR" && set <= 0) {
      color = SInputBinding{GetFloatSourceFromInput(input), offset32};
    }
  }
  const uint64_t count = jxDaeCountAttribute(element, "count");
  // The count is checked before the expected number of indices is worked out from it or any index
  // is read.
  if (!mStateMaps.CheckCount(count, element->Value())) return false;
  uint64_t expected = 0;
  // The largest value replaces an overflowed one, so a wrapped and perhaps tiny number never
  // reaches ParseIntArrayElement.
  if (!DaeExpectedIndices(drawType, count, inputs, &expected)) expected = UINT64_MAX;
  std::vector<int32_t> indices;
  const TiXmlElement* p = element->FirstChildElement("p");
  if (p && expected > 0 && !ParseIntArrayElement(&indices, p, expected, mStateMaps)) return false;
  // A primitive without indices makes no mesh.
  if (indices.empty()) return false;
  return AddMesh(id, material, positionBinding, texCoords, normal, color, inputs, indices, drawType);
}

// Works in two passes. The first turns each index group into a key and gives each new key the next
// vertex number; the second fills one vertex per key. With two inputs, position then normal, the
// indices 0 0 1 0 2 0 0 0 2 0 3 0 form six groups but four keys, so four vertices are made and
// mIndices becomes 0 1 2 0 2 3. On failure mError says why and `out` may be half filled.
template <class V, class Fill>
bool TDAEModelParser::BuildVertices(const std::vector<int32_t>& indices, uint32_t inputs,
                                    const SInputBinding& position, const TTexCoordBindings& texCoords,
                                    const SInputBinding& other, SVertexBuild<V>* out, Fill fill) const {
  // The lowest set with an accessor gives the texture coordinates.
  SInputBinding texture;
  for (const auto& [set, binding] : texCoords) {
    if (binding.mAccessor) {
      texture = binding;
      break;
    }
  }
  // The order here must match that of `fields` below, as both are walked with the same k.
  const SInputBinding* used[3] = {&position, &other, &texture};
  for (const SInputBinding* binding : used) {
    // Once this holds for the inputs in use, g * inputs + mOffset stays inside `indices` for each
    // whole group.
    if (binding->mAccessor && binding->mOffset >= inputs)
      return DaeBuildFails(&out->mError, "an input's offset " + std::to_string(binding->mOffset) + " lies past its group of " +
                                     std::to_string(inputs));
  }
  // Indices left over after the last whole group are dropped: seven indices with two inputs make
  // three groups. The test also keeps a group of no inputs from dividing by zero.
  const size_t groups = inputs > 0 ? indices.size() / inputs : 0;
  // The distinct keys in order of first appearance: the vertices are made
  // from them once their number is known, straight into the array the mesh
  // keeps.
  std::map<ThreeInts, uint16_t> merged;
  std::vector<ThreeInts> keys;
  keys.reserve(std::min(groups, kDaeMaxMeshVertices));
  out->mVertices.reset();
  out->mCount = 0;
  out->mIndices.clear();
  out->mIndices.reserve(groups);
  for (size_t g = 0; g < groups; ++g) {
    ThreeInts key;
    int32_t* fields[3] = {&key.mPosition, &key.mOther, &key.mTexture};
    for (int k = 0; k < 3; ++k) {
      const SInputBinding& binding = *used[k];
      // An input without an accessor adds nothing to the key and its indices are not checked.
      if (!binding.mAccessor) continue;
      const int32_t index = indices[g * inputs + binding.mOffset];
      // A source of 8 accepts 0 to 7. The second pass reads the accessors without checking again,
      // so it depends on this test.
      if (index < 0 || static_cast<uint32_t>(index) >= binding.mAccessor->mCount)
        return DaeBuildFails(&out->mError, "index " + std::to_string(index) + " lies outside its source of " +
                                       std::to_string(binding.mAccessor->mCount));
      *fields[k] = index;
    }
    // lower_bound finds the first key that is not less than this one, so it is equal exactly when
    // this one is not less than it either. If it is not equal, the same place serves as the hint
    // for the insertion below.
    const auto at = merged.lower_bound(key);
    if (at != merged.end() && !(key < at->first)) {
      out->mIndices.push_back(at->second);
      continue;
    }
    // Tested before the cast: the 65536th vertex gets number 65535, and one more would be numbered
    // 0 and alias the first.
    if (keys.size() >= kDaeMaxMeshVertices)
      return DaeBuildFails(&out->mError, "more than " + std::to_string(kDaeMaxMeshVertices) +
                                     " distinct vertices, past what 16-bit indices reach");
    const uint16_t made = static_cast<uint16_t>(keys.size());
    merged.emplace_hint(at, key, made);
    keys.push_back(key);
    out->mIndices.push_back(made);
  }
  if (position.mAccessor) {
    // Records which source position each vertex came from, since one position may have been split
    // into several vertices by differing normals, colours or texture coordinates.
    std::vector<uint32_t> positions(keys.size());
    for (size_t n = 0; n < keys.size(); ++n) positions[n] = static_cast<uint32_t>(keys[n].mPosition);
    out->mVertexMap.Assign(positions);
  }
  out->mCount = static_cast<uint32_t>(keys.size());
  out->mVertices = std::make_unique<V[]>(keys.size());
  for (size_t n = 0; n < keys.size(); ++n) {
    const ThreeInts& key = keys[n];
    V& vertex = out->mVertices[n];
    if (const ArrayAccessor<float>* a = position.mAccessor) {
      const uint32_t i = static_cast<uint32_t>(key.mPosition);
      // Only positions take the unit scale; normals and texture coordinates are passed on
      // unscaled.
      vertex.mPosition = TVec3(mUnitScale * a->Get(i, 0), mUnitScale * a->Get(i, 1), mUnitScale * a->Get(i, 2));
    }
    if (const ArrayAccessor<float>* a = texture.mAccessor) {
      const uint32_t i = static_cast<uint32_t>(key.mTexture);
      vertex.mUV.x = a->Get(i, 0);
      // The vertical coordinate is flipped, so 0.25 becomes 0.75. A source with a single parameter
      // has no second value to read and gives 0.
      vertex.mUV.y = a->mParams.size() >= 2 ? 1.0f - a->Get(i, 1) : 0.0f;
    }
    if (other.mAccessor) fill(&vertex, *other.mAccessor, static_cast<uint32_t>(key.mOther));
  }
  return true;
}

// Sorts the vertex numbers by position and keeps the sorted positions beside them. For the
// positions 5, 2, 5 mVertices becomes 1, 0, 2 and mPositions 2, 5, 5.
void TDAEModelParser::TVertexMap::Assign(const std::vector<uint32_t>& positions) {
  mVertices.resize(positions.size());
  for (size_t v = 0; v < positions.size(); ++v) mVertices[v] = static_cast<uint32_t>(v);
  // Stable: the vertices of one position stay in creation order.
  std::stable_sort(mVertices.begin(), mVertices.end(),
                   [&](uint32_t a, uint32_t b) { return positions[a] < positions[b]; });
  mPositions.resize(positions.size());
  for (size_t n = 0; n < mVertices.size(); ++n) mPositions[n] = positions[mVertices[n]];
}

// A binary search over the sorted positions, whose range is then applied to mVertices. In the
// example of Assign, 5 gives the vertices 0 and 2; a position no vertex uses gives an empty span.
// The span points into mVertices, so it must not outlive the map or a new Assign.
std::span<const uint32_t> TDAEModelParser::TVertexMap::Find(uint32_t position) const {
  const auto [first, last] = std::equal_range(mPositions.begin(), mPositions.end(), position);
  return std::span<const uint32_t>(mVertices.data() + (first - mPositions.begin()),
                                   static_cast<size_t>(last - first));
}

bool TDAEModelParser::GetTVertMesh(const std::vector<int32_t>& indices, uint32_t inputs,
                                   const SInputBinding& position, const TTexCoordBindings& texCoords,
                                   const SInputBinding& normal, SVertexBuild<TVert>* out) const {
  return BuildVertices(indices, inputs, position, texCoords, normal, out,
                       [](TVert* vertex, const ArrayAccessor<float>& a, uint32_t i) {
                         vertex->mNormal = TVec3(a.Get(i, 0), a.Get(i, 1), a.Get(i, 2));
                       });
}

bool TDAEModelParser::GetTLitVertMesh(const std::vector<int32_t>& indices, uint32_t inputs,
                                      const SInputBinding& position, const TTexCoordBindings& texCoords,
                                      const SInputBinding& color, SVertexBuild<TLitVert>* out) const {
  // Alpha stays 0, as the documents this reads were written for.
  return BuildVertices(indices, inputs, position, texCoords, color, out,
                       [](TLitVert* vertex, const ArrayAccessor<float>& a, uint32_t i) {
                         vertex->mColor = TColor32(TColor(a.Get(i, 0), a.Get(i, 1), a.Get(i, 2), 0.0f));
                       });
}

void TDAEModelParser::RegisterMesh(const str& id, const std::shared_ptr<TMesh>& mesh) {
  TAssetManager* manager = TAssetManager::GetInstance();
  if (!manager) return;
  // Each primitive of a geometry arrives with the same id, so taken names are normal here: with
  // "body" and "body_" in use the next mesh is registered as "body__". The mesh itself was made
  // with the plain id.
  str name = id;
  while (manager->GetAsset(name)) name += "_";
  manager->AddAsset(name, mesh, false);
}

bool TDAEModelParser::AddMesh(const str& id, const str& material, const SInputBinding& position,
                              const TTexCoordBindings& texCoords, SInputBinding normal, SInputBinding color,
                              uint32_t inputs, const std::vector<int32_t>& indices, TRenderer::EDrawType drawType) {
  // A vertex carries either a normal or a colour, and the normal wins. Colours are therefore used
  // only when no normal source was found.
  if (normal.mAccessor && color.mAccessor) color = SInputBinding();
  std::shared_ptr<TMeshImpl> mesh;
  TVertexMap vertexMap;
  if (color.mAccessor) {
    SVertexBuild<TLitVert> built;
    if (!GetTLitVertMesh(indices, inputs, position, texCoords, color, &built)) return FailGeometry(id, built.mError);
    mesh = std::make_shared<TMeshImpl>(id, std::move(built.mVertices), built.mCount, std::move(built.mIndices),
                                       drawType);
    vertexMap = std::move(built.mVertexMap);
  } else {
    SVertexBuild<TVert> built;
    if (!GetTVertMesh(indices, inputs, position, texCoords, normal, &built)) return FailGeometry(id, built.mError);
    mesh = std::make_shared<TMeshImpl>(id, std::move(built.mVertices), built.mCount, std::move(built.mIndices),
                                       drawType);
    vertexMap = std::move(built.mVertexMap);
  }
  // Reached only after a successful build, so a failed primitive leaves no trace in the maps, the
  // list or the asset manager.
  mMeshVertexMaps[mesh] = std::move(vertexMap);
  RegisterMesh(id, mesh);
  // One geometry may own several meshes, each kept with the material name of its primitive.
  mGeometryMeshes[id].emplace_back(mesh, material);
  mMeshes.Add(mesh);
  return true;
}

}  // namespace CV52
