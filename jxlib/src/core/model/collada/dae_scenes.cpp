// Visual scenes, skin controllers, skeletons and the models made of them.
#include <algorithm>
#include <string>
#include <utility>

#include "base/debug.h"
#include "core/model/collada/dae_model_parser.h"
#include "core/model/mesh.h"
#include "core/model/model.h"
#include "core/model/skeleton.h"
#include "core/model/skin_mesh.h"
#include "core/render/effect.h"

namespace CV52 {

namespace {

// Turns the document's visual scenes into skinned models. ReadAllModels first walks each visual
// scene: one pass settles a common skeleton root, a second gathers the mesh pieces its nodes
// instance into mSceneInstances. A controller is built into skinned meshes when an instance first
// asks for it, out of geometry pieces that must already be in mGeometryMeshes. The "scene"
// elements then pick gathered lists by id, and each becomes one model with its materials and a
// skeleton built from the node tree. Finished skins and skeletons are cached by id, and the
// repeated walks and copies are charged to the budget in mStateMaps.
str DaeSceneAttribute(const TiXmlElement* element, const char* name) {
  const char* value = element ? element->Attribute(name) : nullptr;
  return str(value ? value : "");
}

// A reference without its first character, unchecked.
str DaeReference(const char* text) { return str(text && *text ? text + 1 : ""); }

}  // namespace

// Two phases in a fixed order: the scene libraries fill mSceneInstances, and only then can a
// "scene" element find its pieces by url. A false from one library or model is remembered while
// the rest still runs, so one refused model does not cost the others.
bool TDAEModelParser::ReadAllModels() {
  bool result = true;
  for (const TiXmlElement* library = mRoot->FirstChildElement("library_visual_scenes"); library;
       library = library->NextSiblingElement("library_visual_scenes"))
    result = ParseLibraryVisualScene(library) && result;
  for (const TiXmlElement* scene = mRoot->FirstChildElement("scene"); scene;
       scene = scene->NextSiblingElement("scene")) {
    const TiXmlElement* instance = scene->FirstChildElement("instance_visual_scene");
    if (!instance) continue;
    const str sceneId = DaeReference(instance->Attribute("url"));
    const auto found = mSceneInstances.find(sceneId);
    // A url that names no scene, or a scene that instances nothing, makes no model and is not a
    // failure.
    if (found == mSceneInstances.end() || found->second.empty()) continue;
    // Copied: FindMaterial may read libraries, never scenes, but the model
    // keeps its own list either way.
    const std::vector<TMeshMaterialData> pieces = found->second;
    str skeletonId;
    TModel::TMeshDataList parts;
    for (const TMeshMaterialData& piece : pieces) {
      if (!piece.mMesh) continue;
      // A model has one skeleton: the first non-empty root wins and pieces bound to another root
      // are left out, while pieces without a root stay in. Roots can differ within one list
      // because visual scenes sharing an id append to the same entry of mSceneInstances.
      if (!skeletonId.empty() && !piece.mSkeletonRoot.empty() && piece.mSkeletonRoot != skeletonId) continue;
      if (!piece.mSkeletonRoot.empty()) skeletonId = piece.mSkeletonRoot;
      TModel::TModelMeshData part;
      part.mMesh = piece.mMesh;
      // An unknown material leaves the part's effect as it was constructed; the part is still
      // added.
      FindMaterial(&part.mEffect, piece.mMaterial);
      part.mBoneNodeId = piece.mNodeId;
      part.mVisible = true;
      parts.Add(part);
    }
    std::shared_ptr<TSkeleton> skeleton;
    if (!skeletonId.empty()) FindSkeleton(&skeleton, skeletonId);
    // Each model keeps its own pieces and its own copy of the skeleton: a
    // document naming one scene many times pays for every copy.
    const uint64_t copied = static_cast<uint64_t>(parts.Size()) + (skeleton ? skeleton->GetBones().size() : 0);
    // Three parts on a skeleton of 20 bones are charged (3 + 20) * 16 = 368 values. A refusal
    // drops this model alone, and the loop goes on to the next scene.
    if (!mStateMaps.Spend(copied * StateMaps::kValuesPerPiece, "model")) {
      result = false;
      continue;
    }
    mModels.Add(std::make_shared<TSkinnedModel>(sceneId, skeleton, parts, TMat4::IDENTITY));
  }
  return result;
}

bool TDAEModelParser::ParseLibraryVisualScene(const TiXmlElement* library) {
  bool result = true;
  for (const TiXmlElement* scene = library->FirstChildElement("visual_scene"); scene;
       scene = scene->NextSiblingElement("visual_scene"))
    result = ParseVisualScene(scene) && result;
  return result;
}

// Needs two passes over the same nodes: ParseNode hands the root to every controller instance, so
// all skeleton references of the scene must have been merged before the first piece is made.
bool TDAEModelParser::ParseVisualScene(const TiXmlElement* scene) {
  str root;
  for (const TiXmlElement* node = scene->FirstChildElement("node"); node; node = node->NextSiblingElement("node"))
    FindRootSkeletonNode(node, &root, scene);
  const str sceneId = DaeSceneAttribute(scene, "id");
  for (const TiXmlElement* node = scene->FirstChildElement("node"); node; node = node->NextSiblingElement("node"))
    ParseNode(node, sceneId, root);
  return true;
}

// Folds every skeleton reference below the node into one root. The first reference is taken as it
// is, and each later one replaces the root by the nearest ancestor of both: with "armL" held and
// "armR" read, both under "spine", the root becomes "spine". References with no common ancestor
// leave the root unchanged.
bool TDAEModelParser::FindRootSkeletonNode(const TiXmlElement* node, str* root, const TiXmlElement* scene) {
  for (const TiXmlElement* instance = node->FirstChildElement("instance_controller"); instance;
       instance = instance->NextSiblingElement("instance_controller")) {
    for (const TiXmlElement* skeleton = instance->FirstChildElement("skeleton"); skeleton;
         skeleton = skeleton->NextSiblingElement("skeleton")) {
      const str reference = DaeReference(jxDaeText(skeleton));
      if (root->empty()) {
        *root = reference;
      } else {
        str common;
        FindMutualAncestorBone(scene, reference, *root, &common);
        if (!common.empty()) *root = common;
      }
    }
  }
  for (const TiXmlElement* child = node->FirstChildElement("node"); child; child = child->NextSiblingElement("node"))
    FindRootSkeletonNode(child, root, scene);
  return true;
}

bool TDAEModelParser::FindMutualAncestorBone(const TiXmlElement* scene, const str& a, const str& b, str* result) {
  // Equal ids need no walk, so a scene whose controllers all name one root costs nothing here. It
  // also means the recursive search can count on two different ids.
  if (a == b) {
    *result = a;
    return true;
  }
  *result = str();
  for (const TiXmlElement* node = scene->FirstChildElement("node"); node; node = node->NextSiblingElement("node")) {
    // The flags start anew for each top-level node: ids found in two separate trees have no
    // ancestor in common, and the result then stays empty.
    bool foundA = false;
    bool foundB = false;
    if (!FindMutualAncestorBoneFromNode(node, a, &foundA, b, &foundB, result)) return false;
    if (foundA && foundB) break;
  }
  return true;
}

// Walks depth first and reports through the flags which ids lie in this subtree, the node itself
// included, so an id that is an ancestor of the other is itself the answer. False means only that
// the budget ran out, and it unwinds the whole search.
bool TDAEModelParser::FindMutualAncestorBoneFromNode(const TiXmlElement* node, const str& a, bool* foundA,
                                                     const str& b, bool* foundB, str* result) {
  // Every skeleton reference walks the scene again: each node visited is
  // charged, so that many references over a big tree stop at the budget.
  if (!mStateMaps.Spend(1, "skeleton search")) return false;
  const str id = DaeSceneAttribute(node, "id");
  if (id == a) *foundA = true;
  if (id == b) *foundB = true;
  for (const TiXmlElement* child = node->FirstChildElement("node"); child; child = child->NextSiblingElement("node")) {
    if (*foundA && *foundB) break;
    // Each child gets flags of its own. With shared ones, a second child holding only `b` would
    // see `a` already found by its sibling and name itself as the ancestor of both.
    bool childA = false;
    bool childB = false;
    if (!FindMutualAncestorBoneFromNode(child, a, &childA, b, &childB, result)) return false;
    *foundA = *foundA || childA;
    *foundB = *foundB || childB;
  }
  // The deepest node that covers both ids gets here first, and the empty test keeps its ancestors
  // from overwriting it. If that node has no id the result is still empty, so the nearest ancestor
  // with an id fills it.
  if (*foundA && *foundB && result->empty()) *result = id;
  return true;
}

bool TDAEModelParser::ParseNode(const TiXmlElement* node, const str& sceneId, const str& root) {
  // The reference stays good through the recursion, as a std::map does not move its entries. Every
  // node of the scene appends to this one flat list: its controllers, then its geometries, then
  // its children.
  std::vector<TMeshMaterialData>& pieces = mSceneInstances[sceneId];
  const str nodeId = DaeSceneAttribute(node, "id");
  for (const TiXmlElement* instance = node->FirstChildElement("instance_controller"); instance;
       instance = instance->NextSiblingElement("instance_controller"))
    ParseMeshInstances(nodeId, instance, root, &pieces);
  // Plain geometry is passed an empty root, which makes ParseMeshInstances look among the
  // geometries and leaves the piece without a skeleton.
  for (const TiXmlElement* instance = node->FirstChildElement("instance_geometry"); instance;
       instance = instance->NextSiblingElement("instance_geometry"))
    ParseMeshInstances(nodeId, instance, str(), &pieces);
  for (const TiXmlElement* child = node->FirstChildElement("node"); child; child = child->NextSiblingElement("node"))
    ParseNode(child, sceneId, root);
  return true;
}

bool TDAEModelParser::ParseMeshInstances(const str& nodeId, const TiXmlElement* instance, const str& root,
                                         std::vector<TMeshMaterialData>* pieces) {
  const str url = DaeReference(instance->Attribute("url"));
  // Marks where this instance's pieces begin. Those before it belong to earlier instances and must
  // keep their node id and material.
  const size_t first = pieces->size();
  if (root.empty())
    FindMesh(pieces, url);
  else
    FindSkin(pieces, url, root);
  // Every instance copies its geometry's or controller's pieces: charged,
  // so that many instances of a geometry of many pieces stay bounded.
  if (!mStateMaps.Spend((pieces->size() - first) * StateMaps::kValuesPerPiece, "instance")) {
    // Only ever shrinks the list back to its former length. The fill value is there because resize
    // demands one for a type without a default constructor.
    pieces->resize(first, TMeshMaterialData(nullptr, str()));
    return false;
  }
  const TiXmlElement* bind = instance->FirstChildElement("bind_material");
  const TiXmlElement* technique = bind ? bind->FirstChildElement("technique_common") : nullptr;
  for (size_t k = first; k < pieces->size(); ++k) {
    TMeshMaterialData& piece = (*pieces)[k];
    piece.mNodeId = nodeId;
    if (!technique) continue;
    for (const TiXmlElement* material = technique->FirstChildElement("instance_material"); material;
         material = material->NextSiblingElement("instance_material")) {
      // Until now the piece holds the primitive's symbol; a match swaps it for the id of the bound
      // material. The break matters: with bindings A to B and B to C, going on would compare the
      // new "B" with the next symbol and end at C.
      if (DaeSceneAttribute(material, "symbol") == piece.mMaterial) {
        piece.mMaterial = DaeReference(material->Attribute("target"));
        break;
      }
    }
  }
  return true;
}

// Appends copies of the geometry's pieces; the copies share the meshes themselves. Nothing is read
// on demand here, so a geometry not yet in mGeometryMeshes counts as missing.
bool TDAEModelParser::FindMesh(std::vector<TMeshMaterialData>* pieces, const str& geometryId) {
  const auto found = mGeometryMeshes.find(geometryId);
  if (found == mGeometryMeshes.end()) return false;
  pieces->insert(pieces->end(), found->second.begin(), found->second.end());
  return true;
}

// Answers from the cache when the controller has made skins, else finds its element and builds it.
// After parsing, the cache decides and not the parser's answer: skins that were made are used even
// if another part of the controller failed. Only the first controller with the id is tried.
bool TDAEModelParser::FindSkin(std::vector<TMeshMaterialData>* pieces, const str& controllerId, const str& root) {
  auto append = [&](const std::vector<TMeshMaterialData>& skins) {
    // Taken by value, so the root is set on a copy. The cached piece stays without one, and a
    // scene with a different root can use the same skins.
    for (TMeshMaterialData piece : skins) {
      piece.mSkeletonRoot = root;
      pieces->push_back(std::move(piece));
    }
  };
  if (const auto found = mControllerSkins.find(controllerId); found != mControllerSkins.end()) {
    append(found->second);
    return true;
  }
  for (const TiXmlElement* library = mRoot->FirstChildElement("library_controllers"); library;
       library = library->NextSiblingElement("library_controllers")) {
    for (const TiXmlElement* controller = library->FirstChildElement("controller"); controller;
         controller = controller->NextSiblingElement("controller")) {
      // Sought again for every instance of a controller not built yet (one
      // that made no skin, or none of that id): each one read is charged.
      if (!mStateMaps.Spend(1, "controller search")) return false;
      if (DaeSceneAttribute(controller, "id") != controllerId) continue;
      const bool parsed = ParseController(controller);
      if (const auto made = mControllerSkins.find(controllerId); made != mControllerSkins.end()) {
        append(made->second);
        return true;
      }
      return parsed;
    }
  }
  return false;
}

// A geometry may hold several pieces, one for each primitive element. Each gets its own skinned
// mesh, and all are filed under the controller's id.
bool TDAEModelParser::ParseController(const TiXmlElement* controller) {
  const TiXmlElement* skin = controller->FirstChildElement("skin");
  if (!skin) return false;
  std::vector<TMeshMaterialData> pieces;
  if (!FindMesh(&pieces, DaeReference(skin->Attribute("source")))) return false;
  const str id = DaeSceneAttribute(controller, "id");
  bool result = true;
  for (const TMeshMaterialData& piece : pieces) result = ParseSkin(id, skin, piece) && result;
  return result;
}

// Collects what CreateSkinnedMesh needs. Missing weights, names or inverse bind matrices end the
// work without a skinned mesh, yet the answer reports only whether the sources could be read.
bool TDAEModelParser::ParseSkin(const str& controllerId, const TiXmlElement* skin, const TMeshMaterialData& piece) {
  bool result = true;
  for (const TiXmlElement* source = skin->FirstChildElement("source"); source;
       source = source->NextSiblingElement("source"))
    result = ParseSource(source) && result;
  TMat4 bindShape;
  if (const TiXmlElement* shape = skin->FirstChildElement("bind_shape_matrix")) {
    ScanMatrix(&bindShape, jxDaeText(shape), mUnitScale);
    mStateMaps.CountNonFinite(shape, &bindShape.m[0][0], 16);
  }
  const TiXmlElement* weightsElement = skin->FirstChildElement("vertex_weights");
  if (!weightsElement) return result;
  uint32_t inputs = 0;
  uint32_t jointOffset = 0;
  uint32_t weightOffset = 0;
  const ArrayAccessor<float>* weights = nullptr;
  for (const TiXmlElement* input = weightsElement->FirstChildElement("input"); input;
       input = input->NextSiblingElement("input")) {
    const std::string_view semantic(input->Attribute("semantic") ? input->Attribute("semantic") : "");
    // Offsets come from the order of the inputs: JOINT first and WEIGHT second gives 0 and 1 with
    // `inputs` 2, so each influence takes two values of "v".
    if (semantic == "JOINT") jointOffset = inputs;
    if (semantic == "WEIGHT") {
      weightOffset = inputs;
      weights = GetFloatSourceFromInput(input);
    }
    ++inputs;
  }
  const TiXmlElement* vcount = weightsElement->FirstChildElement("vcount");
  const TiXmlElement* vElement = weightsElement->FirstChildElement("v");
  if (!vcount || !vElement) return result;
  const uint64_t count = jxDaeCountAttribute(weightsElement, "count");
  // "v" is read in step with the vertices (CreateSkinnedMesh), never held
  // whole; it and "vcount" are read again for every piece of the mesh, and
  // each reading is charged, so that many pieces cannot multiply them.
  const char* vText = jxDaeText(vElement);
  // A first pass that only counts the values, so that they can be charged before any are used.
  uint64_t vValues = 0;
  std::string_view token;
  for (TDaeTokens tokens(vText); tokens.Next(&token);) ++vValues;
  if (!mStateMaps.Spend(vValues, "v")) return result;
  std::vector<int32_t> influenceCounts;
  // A count past the document makes no skinned mesh.
  if (count > 0 && !ParseIntArrayElement(&influenceCounts, vcount, count, mStateMaps)) return result;
  const ArrayAccessor<str>* jointNames = nullptr;
  const ArrayAccessor<float>* inverseBinds = nullptr;
  if (const TiXmlElement* joints = skin->FirstChildElement("joints")) {
    for (const TiXmlElement* input = joints->FirstChildElement("input"); input;
         input = input->NextSiblingElement("input")) {
      const std::string_view semantic(input->Attribute("semantic") ? input->Attribute("semantic") : "");
      if (semantic == "JOINT") jointNames = GetStringSourceFromInput(input);
      if (semantic == "INV_BIND_MATRIX") inverseBinds = GetFloatSourceFromInput(input);
    }
  }
  if (jointNames && inverseBinds && weights)
    CreateSkinnedMesh(controllerId, bindShape, *jointNames, *inverseBinds, *weights, vText, influenceCounts, inputs,
                      jointOffset, weightOffset, piece);
  return result;
}

// Builds one skinned mesh over the piece's mesh in three steps: scale the inverse bind matrices
// and fold in the bind shape, spread each document vertex's influences over the vertices made from
// it, then register the result. Registration comes last, so a refused charge leaves nothing
// behind.
bool TDAEModelParser::CreateSkinnedMesh(const str& controllerId, const TMat4& bindShape,
                                        const ArrayAccessor<str>& jointNames, const ArrayAccessor<float>& inverseBinds,
                                        const ArrayAccessor<float>& weights, const char* vText,
                                        const std::vector<int32_t>& influenceCounts, uint32_t inputs,
                                        uint32_t jointOffset, uint32_t weightOffset, const TMeshMaterialData& piece) {
  auto* impl = dynamic_cast<TMeshImpl*>(piece.mMesh.get());
  std::shared_ptr<TMeshImpl> base = impl ? impl->GetRef() : nullptr;
  if (!base) return true;
  // Many controllers may skin one mesh: each skinned mesh's records,
  // matrices and names are charged.
  if (!mStateMaps.Spend(static_cast<uint64_t>(base->GetNumVerts()) + static_cast<uint64_t>(inverseBinds.mCount) * 16 +
                            jointNames.mCount,
                        "skin"))
    return false;
  std::vector<TMat4> inverse;
  ReadMat4s(&inverse, inverseBinds, 1.0f);
  // The unit applies to the bind pose, so the matrix is inverted, its translation column scaled,
  // and inverted back. With a unit of 0.01 and no rotation, an inverse translation of -100 is a
  // pose at 100, which becomes 1 and gives -1.
  if (mUnitScale != 1.0f) {
    for (TMat4& m : inverse) {
      // A singular matrix has no bind pose to scale: it is kept as written.
      if (m.Determinant() == 0.0f) continue;
      TMat4 pose = m.Inverse();
      for (int row = 0; row < 3; ++row) pose.m[row][3] *= mUnitScale;
      m = pose.Inverse();
    }
  }
  // The bind shape is the right-hand factor, so it acts on a vertex before the inverse bind matrix
  // does. Its translation was already scaled in ParseSkin, which is why the matrices above must be
  // in the same unit by now.
  for (TMat4& m : inverse) m = m * bindShape;
  std::vector<TSkinMesh::TVertexSkinInfo> skin(base->GetNumVerts());
  const auto mapFound = mMeshVertexMaps.find(piece.mMesh);
  uint64_t faults = 0;
  uint64_t h = 0;
  std::vector<std::pair<float, uint16_t>> pairs;
  // "v" read forward: vAt values consumed so far, `window` the pairs of the
  // vertex at hand (the values from its start, as many as it has or as
  // there are).
  TDaeTokens vTokens(vText);
  std::string_view token;
  uint64_t vAt = 0;
  std::vector<int32_t> window;
  for (size_t j = 0; j < influenceCounts.size(); ++j) {
    const int32_t k = influenceCounts[j];
    const uint64_t start = h;
    // `h` must advance before any of the skips below, or later vertices would read their
    // neighbours' values. With two inputs and counts 3, 1, 2 the vertices start at 0, 6 and 8.
    if (k > 0) h += static_cast<uint64_t>(inputs) * static_cast<uint64_t>(k);
    if (mapFound == mMeshVertexMaps.end()) continue;
    // `j` is a position index of the document. One position may have become several vertices, for
    // instance where normals or texture coordinates differ, and all of them take the same
    // influences.
    const std::span<const uint32_t> listed = mapFound->second.Find(static_cast<uint32_t>(j));
    if (listed.empty()) continue;
    if (k <= 0) {
      // No influence keeps the default; a negative count is a fault.
      if (k < 0) faults += listed.size();
      continue;
    }
    while (vAt < start && vTokens.Next(&token)) ++vAt;
    window.clear();
    // `vAt` never passes `start`, since a vertex reads at most its own values. It falls short only
    // when the text has run out; the window is then empty and the vertex fails the range check
    // below.
    if (vAt == start) {
      const uint64_t wanted = h - start;
      while (window.size() < wanted && vTokens.Next(&token)) {
        window.push_back(jxDaeParseInt(token));
        ++vAt;
      }
    }
    // Every pair is read and checked first: a vertex any of whose
    // influences leaves its lists keeps the default record.
    pairs.clear();
    bool sound = true;
    for (int32_t t = 0; t < k && sound; ++t) {
      const uint64_t at = static_cast<uint64_t>(t) * inputs;
      const uint64_t weightAt = at + weightOffset;
      const uint64_t jointAt = at + jointOffset;
      if (weightAt >= window.size() || jointAt >= window.size()) {
        sound = false;
        break;
      }
      const int32_t weightIndex = window[weightAt];
      const int32_t joint = window[jointAt];
      // The sign is tested before the cast, which would turn a negative index into a huge one. One
      // bad pair rejects the whole vertex.
      if (weightIndex < 0 || static_cast<uint32_t>(weightIndex) >= weights.mCount || joint < 0 ||
          static_cast<uint32_t>(joint) >= jointNames.mCount) {
        sound = false;
        break;
      }
      pairs.emplace_back(weights.Get(static_cast<uint32_t>(weightIndex), 0), static_cast<uint16_t>(joint));
    }
    float sum = 0.0f;
    const size_t n = std::min<size_t>(pairs.size(), 4);
    if (sound) {
      // Puts the heaviest influences first, as only four are kept. Equal weights are ordered by
      // the higher joint index, so the choice does not depend on the order in the document.
      std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first > y.first : x.second > y.second;
      });
      for (size_t q = 0; q < n; ++q) sum += pairs[q].first;
      // The sum divides the weights below, so a vertex whose kept weights add up to 0 is treated
      // as a fault.
      sound = sum != 0.0f;
    }
    if (!sound) {
      // Faults count built vertices, not document positions: one bad position split into three
      // vertices adds 3.
      faults += listed.size();
      continue;
    }
    for (uint32_t vertex : listed) {
      if (vertex >= skin.size()) continue;
      TSkinMesh::TVertexSkinInfo& info = skin[vertex];
      for (size_t q = 0; q < n; ++q) {
        info.mBones[q] = pairs[q].second;
        // Dividing by the kept sum makes the weights add up to 1 again after the cut. From 0.5,
        // 0.2, 0.15, 0.1 and 0.05 the last is dropped, the sum is 0.95 and the first becomes about
        // 0.526.
        info.mWeights[q] = pairs[q].first / sum;
      }
    }
  }
  if (faults > 0)
    jxWriteDbg(str::getFormatted("ERROR TDaeFile: %s: skin %s: %s vertices keep no influence, as theirs leave the "
                                 "skin's lists or weigh nothing",
                                 jxLogExcerpt(mStateMaps.mFileName), jxLogExcerpt(controllerId),
                                 std::to_string(faults).c_str()));
  // The names keep the accessor's order, because the joint numbers stored in the records are
  // indices into it.
  std::vector<str> names;
  names.reserve(jointNames.mCount);
  for (uint32_t n = 0; n < jointNames.mCount; ++n) names.push_back(jointNames.Get(n, 0));
  auto mesh = std::make_shared<TSkinMesh>(controllerId, base, std::move(skin), inverse, std::move(names));
  RegisterMesh(controllerId, mesh);
  // Filed under the controller's own id, even where RegisterMesh had to lengthen the mesh's name.
  // Root and node id stay empty here; FindSkin and ParseMeshInstances set them on the copies.
  mControllerSkins[controllerId].emplace_back(mesh, piece.mMaterial);
  mMeshes.Add(mesh);
  return true;
}

// Answers true whether or not a skeleton was found, and also when the budget stops the search, so
// the caller must look at the pointer. It has to be null on entry: the loops run only while it is.
bool TDAEModelParser::FindSkeleton(std::shared_ptr<TSkeleton>* skeleton, const str& rootId) {
  if (const auto found = mSkeletons.find(rootId); found != mSkeletons.end()) {
    *skeleton = found->second;
    return true;
  }
  for (const TiXmlElement* library = mRoot->FirstChildElement("library_visual_scenes"); library && !*skeleton;
       library = library->NextSiblingElement("library_visual_scenes")) {
    for (const TiXmlElement* scene = library->FirstChildElement("visual_scene"); scene && !*skeleton;
         scene = scene->NextSiblingElement("visual_scene"))
      if (!CreateSkeletonFromNode(skeleton, rootId, scene)) return true;
  }
  return true;
}

bool TDAEModelParser::CreateSkeletonFromNode(std::shared_ptr<TSkeleton>* skeleton, const str& rootId,
                                             const TiXmlElement* element) {
  // A root no scene holds is sought again for every model: each node
  // visited is charged.
  if (!mStateMaps.Spend(1, "skeleton search")) return false;
  // The first call passes the visual scene itself, so its id is compared too. False comes only
  // from a refused charge and ends the search at every level.
  if (DaeSceneAttribute(element, "id") == rootId) return CreateSkeletonFromRootNode(skeleton, element, rootId);
  for (const TiXmlElement* child = element->FirstChildElement("node"); child && !*skeleton;
       child = child->NextSiblingElement("node"))
    if (!CreateSkeletonFromNode(skeleton, rootId, child)) return false;
  return true;
}

bool TDAEModelParser::CreateSkeletonFromRootNode(std::shared_ptr<TSkeleton>* skeleton, const TiXmlElement* node,
                                                 const str& rootId) {
  std::vector<TBone> bones;
  AddSkeletonBoneFromNode(&bones, node, TBone::kNoParent);
  const str name = bones.empty() ? str() : bones.front().GetName();
  *skeleton = std::make_shared<TSkeleton>(name, bones);
  // Cached under the root id, so a later model with the same root skips the search.
  mSkeletons[rootId] = *skeleton;
  return true;
}

// Adds the node and then its subtree, so a parent always stands before its children and the root
// is bone 0. A node without an id is left out together with everything below it.
bool TDAEModelParser::AddSkeletonBoneFromNode(std::vector<TBone>* bones, const TiXmlElement* node, uint32_t parent) {
  const str id = DaeSceneAttribute(node, "id");
  if (id.empty()) return true;
  TMat4 bind;
  if (const TiXmlElement* matrix = node->FirstChildElement("matrix")) {
    ScanMatrix(&bind, jxDaeText(matrix), mUnitScale);
    mStateMaps.CountNonFinite(matrix, &bind.m[0][0], 16);
  }
  str name = DaeSceneAttribute(node, "sid");
  // A node without a "sid" still gets an entry, as the bones below it need it as their parent.
  if (name.empty()) name = str("NOT_A_BONE");
  // The index is taken before the append and is what the children receive. A pointer to the bone
  // would go stale when the vector grows. A root with children A and B, where A has a child C,
  // gives root 0, A 1, C 2 with parent 1, and B 3 with parent 0.
  const uint32_t index = static_cast<uint32_t>(bones->size());
  bones->emplace_back(name, id, parent, bind);
  for (const TiXmlElement* child = node->FirstChildElement("node"); child; child = child->NextSiblingElement("node"))
    AddSkeletonBoneFromNode(bones, child, index);
  return true;
}

}  // namespace CV52
